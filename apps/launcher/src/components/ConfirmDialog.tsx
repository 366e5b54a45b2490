import { AlertTriangle } from 'lucide-react';
import { AnimatePresence, m } from 'motion/react';
import { useEffect, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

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
 * Modal asking to confirm an action: Escape or a click outside cancels, Enter confirms.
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
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (loading) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        onCancel();
      } else if (e.key === 'Enter') {
        e.preventDefault();
        onConfirm();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, loading, onCancel, onConfirm]);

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
            className="dialog"
            role="alertdialog"
            aria-modal="true"
            aria-label={title}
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
              <button type="button" className="btn" onClick={onCancel} disabled={loading}>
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
