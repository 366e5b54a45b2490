import { Power } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { Section } from '../components/Section';
import { Switch } from '../components/Switch';
import { STARTUP_OPTIONS } from './startupOptions';
import { TEXTS } from './texts';
import { useStartupOptions } from './useStartupOptions';

export function StartupSection() {
  const { t } = useTranslation();
  const { values, set } = useStartupOptions();
  return (
    <Section icon={<Power size={16} />} title={TEXTS.startup}>
      {STARTUP_OPTIONS.map((option) => (
        <Switch
          key={option.id}
          label={t(`startup_options.${option.texts}.label`)}
          description={t(`startup_options.${option.texts}.description`)}
          checked={values[option.id] ?? option.initial}
          onChange={(enabled) => void set(option, enabled)}
        />
      ))}
    </Section>
  );
}
