import { useEffect, useRef, type ReactNode } from 'react';

interface Props {
  /** Accessible name of the field. */
  label: string;
  value: string;
  onChange(value: string): void;
  onSave(): void;
  onCancel(): void;
  saving: boolean;
  saveDisabled: boolean;
  saveContent: ReactNode;
  saveLabel: string;
  cancelContent: ReactNode;
  cancelLabel: string;
}

/** A name edited in place: the field takes the focus; Enter saves and Escape cancels. */
export function NameEditor({ label, value, onChange, onSave, onCancel, saving, saveDisabled, saveContent, saveLabel, cancelContent, cancelLabel }: Props) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  return (
    <div className="name-editor">
      <input
        ref={input}
        className="input input-compact"
        aria-label={label}
        value={value}
        maxLength={100}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            if (!saving && !saveDisabled) onSave();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            if (!saving) onCancel();
          }
        }}
      />
      <button type="button" className="btn btn-primary btn-small" aria-label={saveLabel} title={saveLabel} disabled={saving || saveDisabled} onClick={onSave}>
        {saveContent}
      </button>
      <button type="button" className="btn btn-small" aria-label={cancelLabel} title={cancelLabel} disabled={saving} onClick={onCancel}>
        {cancelContent}
      </button>
    </div>
  );
}
