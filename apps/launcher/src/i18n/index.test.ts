import { describe, expect, it } from 'vitest';
import i18n, { initI18n, supportedLanguage } from './index';

describe('the page language', () => {
  it('comes from the address before storage, loads only its own table, and is remembered', async () => {
    window.localStorage.setItem('i18nextLng', 'en');
    window.history.replaceState(null, '', '/login?lng=fr');
    await initI18n();
    expect(i18n.language).toBe('fr');
    expect(document.documentElement.lang).toBe('fr');
    expect(i18n.t('shell.window.minimize')).toBe('Réduire');
    expect(i18n.hasResourceBundle('en', 'translation')).toBe(false);

    await i18n.changeLanguage('en');
    expect(i18n.t('shell.window.minimize')).toBe('Minimize');
    expect(window.localStorage.getItem('i18nextLng')).toBe('en');
  });

  it.each<[string, string | undefined]>([
    ['fr-CA', 'fr'],
    ['EN_us', 'en'],
    [' en ', 'en'],
    ['de', undefined],
    ['', undefined],
  ])('the tag %j names %s', (tag, language) => {
    expect(supportedLanguage(tag)).toBe(language);
  });
});
