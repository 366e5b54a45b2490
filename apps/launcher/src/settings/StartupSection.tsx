import { Power } from 'lucide-react';
import { Section } from '../components/Section';
import { Switch } from '../components/Switch';
import { STARTUP_OPTIONS } from './startupOptions';
import { TEXTS } from './texts';
import { useStartupOptions } from './useStartupOptions';

export function StartupSection() {
  const { values, set } = useStartupOptions();
  return (
    <Section icon={<Power size={16} />} title={TEXTS.startup}>
      {STARTUP_OPTIONS.map((option) => (
        <Switch
          key={option.id}
          label={option.label}
          description={option.description}
          checked={values[option.id] ?? option.initial}
          onChange={(enabled) => void set(option, enabled)}
        />
      ))}
    </Section>
  );
}
