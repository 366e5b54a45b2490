import { useId } from 'react';

interface Props {
  label: string;
  description: string;
  checked: boolean;
  /** Asked for the opposite of `checked`; the owner decides whether it takes. */
  onChange(checked: boolean): void;
}

/** An on/off option with its explanation: a button with the role switch. */
export function Switch({ label, description, checked, onChange }: Props) {
  const id = useId();
  return (
    <div className="setting">
      <div className="setting-text">
        <span id={`${id}-label`} className="setting-label">
          {label}
        </span>
        <span id={`${id}-desc`} className="setting-desc">
          {description}
        </span>
      </div>
      <button
        type="button"
        role="switch"
        className="toggle"
        aria-checked={checked}
        aria-labelledby={`${id}-label`}
        aria-describedby={`${id}-desc`}
        onClick={() => onChange(!checked)}
      />
    </div>
  );
}
