import i18n, { type BackendModule, type LanguageDetectorModule } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { joinTables, type Table } from './table';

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

// Each language's texts come in two chunks: the sign-in texts, which the first page loads, and
// the signed-in pages' texts, which load with the signed-in frame (loadTexts). The first page
// carries one language, and of it only what the sign-in pages show.
export type TextPart = 'signIn' | 'pages';

const parts: Record<Language, Record<TextPart, () => Promise<Table>>> = {
  en: {
    signIn: () => import('./en.signIn').then((module) => module.enSignIn),
    pages: () => import('./en').then((module) => module.enPages),
  },
  fr: {
    signIn: () => import('./fr.signIn').then((module) => module.frSignIn),
    pages: () => import('./fr').then((module) => module.frPages),
  },
};

const wanted = new Set<TextPart>(['signIn']);

/**
 * The language's table with every part wanted so far. A part asked for while this loads is
 * loaded too before the table is handed over: loadTexts only fills the languages already held,
 * and this language is not held yet.
 */
async function tableOf(language: Language): Promise<Table> {
  const loaded = new Set<TextPart>();
  let table: Table = {};
  for (;;) {
    const missing = [...wanted].filter((part) => !loaded.has(part));
    if (missing.length === 0) return table;
    const tables = await Promise.all(missing.map((part) => parts[language][part]()));
    missing.forEach((part) => loaded.add(part));
    table = tables.reduce(joinTables, table);
  }
}

const backend: BackendModule = {
  type: 'backend',
  init() {},
  read(language, _namespace, callback) {
    if (!(language in parts)) {
      callback(null, {});
      return;
    }
    tableOf(language as Language).then(
      (table) => callback(null, table),
      (error: unknown) => callback(error instanceof Error ? error : new Error(String(error)), null),
    );
  },
};

/**
 * Loads a part of the texts in every language held so far, and in any language chosen later,
 * before it resolves: a page rendered after it never shows a key in place of a text.
 */
export async function loadTexts(part: TextPart): Promise<void> {
  wanted.add(part);
  const held = SUPPORTED_LANGUAGES.filter((language) => i18n.hasResourceBundle(language, 'translation'));
  await Promise.all(
    held.map(async (language) => {
      i18n.addResourceBundle(language, 'translation', await parts[language][part](), true, true);
    }),
  );
}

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
      // Each French part has the English one's exact shape, so French
      // never needs English to fill a gap, and does not load it.
      fallbackLng: { fr: [], default: ['en'] },
      interpolation: { escapeValue: false },
    });
}

export default i18n;
