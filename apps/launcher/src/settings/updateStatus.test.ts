import { beforeAll, describe, expect, it } from 'vitest';
import { updateStatusLine, versionBadge, type UpdateView } from './updateStatus';
import { startTexts } from '../testing/texts';

beforeAll(() => startTexts('fr'));

const idle: UpdateView = {
  available: false,
  version: null,
  checking: false,
  downloading: false,
  progress: 0,
  error: null,
  lastCheckedAt: null,
  hasCheckedOnce: false,
};
const checkedAt = new Date(2025, 4, 17, 9, 5);
const checked = { ...idle, lastCheckedAt: checkedAt, hasCheckedOnce: true };
const offered = { ...checked, available: true, version: '1.4.0' };

describe('update status', () => {
  it.each<[string, UpdateView, string]>([
    ['nothing yet', idle, "Vérifie en ligne s'il existe une nouvelle version du launcher."],
    ['after a check', checked, 'Dernière vérification : 09:05'],
    ['an update on offer', offered, "Version 1.4.0 prête à installer. L'app redémarrera après l'installation."],
    ['a check running', { ...offered, checking: true }, "Recherche d'une nouvelle version…"],
    ['a download running', { ...offered, checking: true, downloading: true, progress: 42 }, 'Téléchargement en cours… 42%'],
    ['an error, over everything', { ...offered, downloading: true, error: 'signature refusée' }, 'Erreur : signature refusée'],
  ])('%s', (_, view, line) => {
    expect(updateStatusLine(view)).toBe(line);
  });

  it.each<[string, UpdateView, string | null]>([
    ['no check yet', idle, null],
    ['a clean check', checked, 'À jour'],
    ['a check running', { ...checked, checking: true }, null],
    ['a failed check', { ...checked, error: 'hors ligne' }, null],
    ['an update on offer', offered, 'v1.4.0 disponible'],
  ])('version badge with %s', (_, view, badge) => {
    expect(versionBadge(view)?.text ?? null).toBe(badge);
  });
});
