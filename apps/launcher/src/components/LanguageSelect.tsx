import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { SUPPORTED_LANGUAGES } from '../i18n';

const LANGUAGE_KEYS: Record<(typeof SUPPORTED_LANGUAGES)[number], string> = { fr: 'settings.french', en: 'settings.english' };

/** The language of the whole UI, switched at once and remembered for the next start. */
export function LanguageSelect({ compact = false }: { compact?: boolean }) {
  const { t, i18n } = useTranslation();
  const id = useId();
  return (
    <div className={compact ? 'language-select compact' : 'setting'}>
      <label className={compact ? 'language-label' : 'setting-label'} htmlFor={id}>
        {t('settings.language')}
      </label>
      <select id={id} className="input select" value={i18n.resolvedLanguage ?? 'fr'} onChange={(e) => void i18n.changeLanguage(e.target.value)}>
        {(['fr', 'en'] as const).map((lng) => (
          <option key={lng} value={lng}>
            {t(LANGUAGE_KEYS[lng])}
          </option>
        ))}
      </select>
    </div>
  );
}
