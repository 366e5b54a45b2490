import { beforeAll, describe, expect, it } from 'vitest';
import i18n, { initI18n } from '../i18n';
import { ServerError, serverErrorText } from './errors';

beforeAll(async () => {
  await initI18n();
});

describe('server errors in the page language', () => {
  it.each<[string, unknown, string, string]>([
    ['a network failure', new TypeError('Failed to fetch'), 'Serveur injoignable — vérifiez le réseau', 'Server unreachable — check the network'],
    ['a coded refusal of the account service', new ServerError('Invalid email or password', 'INVALID_EMAIL_OR_PASSWORD'),
      'Email ou mot de passe incorrect', 'Invalid email or password'],
    ['an existing account', new ServerError('User already exists. Use another email.', 'USER_ALREADY_EXISTS_USE_ANOTHER_EMAIL'),
      'Un compte existe déjà avec cet email', 'An account already exists with this email'],
    ['a known text of the API', new Error('No organization matches this join code'),
      "Aucune organisation ne correspond à ce code d'invitation", 'No organization matches this join code'],
    ['an unknown code keeps its message', new ServerError('Too many requests', 'TOO_MANY'), 'Too many requests', 'Too many requests'],
    ['an unknown text stays as it came', new Error('Quota dépassé'), 'Quota dépassé', 'Quota dépassé'],
    ["the back end's French text stays as it is", "Impossible de lancer /g/bin/start.sh : No such file", "Impossible de lancer /g/bin/start.sh : No such file",
      "Impossible de lancer /g/bin/start.sh : No such file"],
    ['nothing known', { reason: 42 }, '', ''],
  ])('%s', async (_, reason, french, english) => {
    await i18n.changeLanguage('fr');
    expect(serverErrorText(reason)).toBe(french);
    await i18n.changeLanguage('en');
    expect(serverErrorText(reason)).toBe(english);
  });
});
