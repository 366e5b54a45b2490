interface Props {
  id: string;
  label: string;
  value: string;
  onChange(value: string): void;
}

/** A labelled entry that the browser never fills in or remembers. */
export function TextField({ id, label, value, onChange, type }: Props & { type: 'email' | 'password' }) {
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <input id={id} className="input" type={type} autoComplete="off" value={value} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

/** A PIN entry: hidden digits, a numeric keypad on touch screens, never remembered by the browser. */
export function PinField({ id, label, value, onChange }: Props) {
  return (
    <div className="field">
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        className="input"
        type="password"
        inputMode="numeric"
        autoComplete="off"
        maxLength={12}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </div>
  );
}
