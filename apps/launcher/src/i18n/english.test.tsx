import { cleanup, render, screen } from '@testing-library/react';
import i18n from 'i18next';
import type { ReactElement } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { errorText } from '../bridge';
import { cmd } from '../commands';
import { OfflineBanner } from '../components/OfflineBanner';
import { QueueControls } from '../library/QueueControls';
import { formatSize } from '../muralix/format';
import { DownloadsSection } from '../settings/DownloadsSection';
import { StartupSection } from '../settings/StartupSection';
import { updateStatusLine } from '../settings/updateStatus';
import { CameraCard } from '../software/CameraCard';
import { useSessionStore } from '../stores/sessionStore';
import { useUpdateStore } from '../stores/updateStore';
import { installFakeShell } from '../testing/fakeShell';
import { startTexts } from '../testing/texts';

beforeAll(() => startTexts('en'));

afterEach(async () => {
  cleanup();
  delete window.quorix;
  useSessionStore.setState({ isOffline: false });
  await i18n.changeLanguage('en');
});

// The update store as the page starts: no check made yet.
const noUpdate = () => useUpdateStore.getState();

describe('the pages in English', () => {
  it.each<[string, () => ReactElement, string[]]>([
    ['the start-up switches', () => <StartupSection />, ['Start-up', 'Start with Windows', 'Kiosk mode at start-up']],
    ['the downloads section', () => <DownloadsSection />, ['Downloads', 'Downloads at once', 'Maximum rate (KiB/s, 0 = unlimited)']],
    ['the offline banner', () => <OfflineBanner />, ['Offline mode — cached data']],
    ['a waiting install', () => <QueueControls gameId="neon" />, ['Waiting (no. 1)']],
    ['the camera card', () => <CameraCard />, ['Canon camera connection', 'Fetches the photos automatically through Canon EDSDK.']],
  ])('%s', async (_, element, texts) => {
    installFakeShell({ answers: { [cmd.get_install_queue]: () => ({ running: [], waiting: ['neon'] }) } });
    useSessionStore.setState({ isOffline: true });
    render(element());
    for (const text of texts) expect(await screen.findByText(text)).toBeTruthy();
  });

  it('reads sizes and the update line in English, and in French after a change of language', async () => {
    expect([formatSize(12), formatSize(1536), formatSize(5.25 * 1024 * 1024)]).toEqual(['12 B', '2 KB', '5.3 MB']);
    expect(updateStatusLine(noUpdate())).toBe('Checks online whether there is a new version of the launcher.');
    await i18n.changeLanguage('fr');
    expect(formatSize(1536)).toBe('2 Ko');
    expect(updateStatusLine(noUpdate())).toBe("Vérifie en ligne s'il existe une nouvelle version du launcher.");
  });
});

describe('the back end’s known failures', () => {
  it.each<[string, 'en' | 'fr', string]>([
    ['A filter with this name already exists', 'fr', 'Un filtre porte déjà ce nom'],
    ['A filter with this name already exists', 'en', 'A filter with this name already exists'],
    ['Invalid subfolder name', 'fr', 'Nom de sous-dossier invalide'],
    ['Drive not found: E:\\', 'fr', 'Lecteur introuvable : E:\\'],
    ["Veuillez calibrer l'écran d'abord", 'en', 'Please calibrate the screen first'],
    ['Aucun moniteur détecté', 'en', 'No monitor detected'],
    [
      "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
      'fr',
      'Le serveur de téléchargement est injoignable. Vérifiez la connexion Internet, puis réessayez.',
    ],
    ['Could not resolve host: downloads.example', 'en', 'The download server cannot be reached. Check the Internet connection, then try again.'],
    ['Invalid subfolder name, really', 'fr', 'Invalid subfolder name, really'],
    ['Accès refusé', 'en', 'Accès refusé'],
  ])('%j reads in %s: %j', async (text, language, shown) => {
    await i18n.changeLanguage(language);
    expect(errorText(text)).toBe(shown);
    expect(errorText(new Error(text))).toBe(shown);
  });
});

describe('counts', () => {
  it.each<['en' | 'fr', number, string]>([
    ['fr', 1, '1 jeu sur 3'],
    ['fr', 2, '2 jeux sur 3'],
    ['en', 1, '1 of 3 games'],
  ])('in %s, %d shown of 3 reads %j', async (language, shown, text) => {
    await i18n.changeLanguage(language);
    expect(i18n.t('library_view.count', { count: shown, shown, total: 3 })).toBe(text);
  });
});
