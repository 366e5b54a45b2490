import { AlertTriangle } from 'lucide-react';
import { AnimatePresence, m } from 'motion/react';
import { useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useModal } from './useModal';

interface Props {
  open: boolean;
  title: string;
  description?: ReactNode;
  children?: ReactNode;
  cancelLabel?: string;
  confirmLabel?: string;
  loading?: boolean;
  /** `danger` (red confirm button and warning icon) or any other variant (brand colour). */
  variant?: 'danger' | 'default';
  icon?: ReactNode;
  onConfirm(): void;
  onCancel(): void;
}

/**
 * Modal asking to confirm an action: Escape or a click outside cancels, Enter activates the
 * focused button (Cancel at first) or, from a field inside, confirms; the
 * focus stays inside it and the page behind receives neither keys nor clicks.
 * It is drawn over the whole window whatever its parent, so it lives at the end of the body.
 */
export function ConfirmDialog({
  open,
  title,
  description,
  children,
  cancelLabel = 'Annuler',
  confirmLabel = 'Confirmer',
  loading = false,
  variant = 'danger',
  icon,
  onConfirm,
  onCancel,
}: Props) {
  const box = useRef<HTMLDivElement>(null);
  const cancel = useRef<HTMLButtonElement>(null);
  // The focus starts on Cancel: a stray Space never confirms a destructive action.
  useModal(open, box, { onEscape: onCancel, onEnter: onConfirm }, loading, children ? undefined : cancel);

  const danger = variant === 'danger';
  const shownIcon = danger ? (icon ?? <AlertTriangle size={20} />) : icon;

  return createPortal(
    <AnimatePresence>
      {open && (
        <m.div
          className="dialog-backdrop"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          onMouseDown={(e) => {
            if (e.target === e.currentTarget && !loading) onCancel();
          }}
        >
          <m.div
            ref={box}
            className="dialog"
            role="alertdialog"
            aria-modal="true"
            aria-label={title}
            tabIndex={-1}
            initial={{ scale: 0.96, y: 8 }}
            animate={{ scale: 1, y: 0 }}
            exit={{ scale: 0.96, y: 8 }}
          >
            <div className="dialog-head">
              {shownIcon && <div className={`dialog-icon${danger ? '' : ' brand'}`}>{shownIcon}</div>}
              <div>
                <h2>{title}</h2>
                {description && <p>{description}</p>}
              </div>
            </div>
            {children}
            <div className="dialog-actions">
              <button ref={cancel} type="button" className="btn" onClick={onCancel} disabled={loading}>
                {cancelLabel}
              </button>
              <button
                type="button"
                className={`btn ${danger ? 'btn-danger' : 'btn-primary'}`}
                onClick={onConfirm}
                disabled={loading}
              >
                {loading ? '…' : confirmLabel}
              </button>
            </div>
          </m.div>
        </m.div>
      )}
    </AnimatePresence>,
    document.body,
  );
}
