import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { en } from '../i18n/en';
import { frSignIn } from '../i18n/fr.signIn';
import { frPages } from '../i18n/fr';
import { joinTables } from '../i18n/table';

/** Starts the page's texts in both languages, `language` shown, as the launcher does. */
export async function startTexts(language: 'en' | 'fr'): Promise<void> {
  await i18n.use(initReactI18next).init({
    lng: language,
    resources: { en: { translation: en }, fr: { translation: joinTables(frSignIn, frPages) } },
    interpolation: { escapeValue: false },
  });
  await i18n.changeLanguage(language);
}
