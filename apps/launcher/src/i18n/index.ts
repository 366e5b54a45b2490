import i18n, { type BackendModule, type LanguageDetectorModule } from 'i18next';
import { initReactI18next } from 'react-i18next';

export const SUPPORTED_LANGUAGES = ['en', 'fr'] as const;
type Language = (typeof SUPPORTED_LANGUAGES)[number];

// The names the page has always stored its choice under, so that a choice made before stays.
const QUERY_PARAMETER = 'lng';
const COOKIE_NAME = 'i18next';
const STORAGE_KEY = 'i18nextLng';

/** The supported language that a tag such as "fr-CA" names, if any. */
export function supportedLanguage(tag: string | null | undefined): Language | undefined {
  const base = tag?.trim().toLowerCase().split(/[-_]/)[0];
  return SUPPORTED_LANGUAGES.find((language) => language === base);
}

function readSafely(read: () => string | null | undefined): string | null | undefined {
  try {
    return read();
  } catch {
    // storage refused (private mode, sandboxed frame): the next source decides
    return undefined;
  }
}

function cookie(name: string): string | undefined {
  const prefix = `${name}=`;
  return document.cookie
    .split(';')
    .map((part) => part.trim())
    .find((part) => part.startsWith(prefix))
    ?.slice(prefix.length);
}

/** The language from the address, the cookie, storage, the browser, then the page's lang. */
const detector: LanguageDetectorModule = {
  type: 'languageDetector',
  detect() {
    const candidates = [
      readSafely(() => new URLSearchParams(window.location.search).get(QUERY_PARAMETER)),
      readSafely(() => cookie(COOKIE_NAME)),
      readSafely(() => window.localStorage.getItem(STORAGE_KEY)),
      readSafely(() => window.sessionStorage.getItem(STORAGE_KEY)),
      ...(navigator.languages ?? [navigator.language]),
      document.documentElement.lang,
    ];
    for (const candidate of candidates) {
      const language = supportedLanguage(candidate);
      if (language) return language;
    }
    return undefined;
  },
  cacheUserLanguage(language) {
    readSafely(() => {
      window.localStorage.setItem(STORAGE_KEY, language);
      return null;
    });
  },
};

// Each language's table is a chunk of its own, loaded when the language is chosen: the
// first page carries one language, not both.
const tables: Record<Language, () => Promise<object>> = {
  en: () => import('./en').then((module) => module.en),
  fr: () => import('./fr').then((module) => module.fr),
};

const backend: BackendModule = {
  type: 'backend',
  init() {},
  read(language, _namespace, callback) {
    const load = tables[language as Language];
    if (!load) {
      callback(null, {});
      return;
    }
    load().then(
      (table) => callback(null, table as Record<string, unknown>),
      (error: unknown) => callback(error instanceof Error ? error : new Error(String(error)), null),
    );
  },
};

/** Starts the translation table: language from the address, cookie, storage, browser, then the page's lang. */
export function initI18n() {
  i18n.on('languageChanged', (lng) => {
    document.documentElement.lang = lng;
  });
  return i18n
    .use(backend)
    .use(detector)
    .use(initReactI18next)
    .init({
      supportedLngs: [...SUPPORTED_LANGUAGES],
      nonExplicitSupportedLngs: true,
      load: 'languageOnly',
      // The French table has the English one's exact shape (TranslationTable), so French
      // never needs English to fill a gap, and does not load it.
      fallbackLng: { fr: [], default: ['en'] },
      interpolation: { escapeValue: false },
    });
}

export default i18n;
