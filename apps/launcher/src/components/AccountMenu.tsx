import { UserRound } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { SessionOverview } from './SessionOverview';

/** Rail button at the bottom: the signed-in identity and sign-out, in a panel beside the rail. */
export function AccountMenu() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      // The sign-out confirmation is a modal of its own: it closes the panel itself.
      if (root.current && !root.current.contains(e.target as Node) && !(e.target as Element).closest?.('.dialog-backdrop')) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !document.querySelector('.dialog-backdrop')) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      window.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return (
    <div className="account-menu" ref={root}>
      <button
        type="button"
        className={`rail-link${open ? ' active' : ''}`}
        title={t('shell.overview.account')}
        aria-label={t('shell.overview.account')}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <UserRound size={20} />
      </button>
      {open && (
        <div className="account-panel" role="dialog" aria-label={t('shell.overview.account')}>
          <SessionOverview />
        </div>
      )}
    </div>
  );
}
