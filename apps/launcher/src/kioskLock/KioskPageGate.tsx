import { useEffect, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { useSessionStore } from '../stores/sessionStore';
import { requireOperator } from './operatorGate';

/** The one page a guest may use in kiosk mode: the Library, to play. */
export const GUEST_PAGE = '/';

/**
 * In kiosk mode, a page other than the Library is drawn only once the operator PIN has been
 * given for this visit to it; a refused or cancelled prompt goes back to the Library. The
 * visit ends as soon as another page is shown, so coming back (history included) asks again.
 * Kiosk mode turned on while such a page is open leaves the guest on the Library, unasked.
 */
export function KioskPageGate({ children }: { children: ReactNode }) {
  const kiosk = useSessionStore((s) => s.isKioskMode);
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [opened, setOpened] = useState<string | null>(null);
  const [kioskSeen, setKioskSeen] = useState(kiosk);
  const [leaving, setLeaving] = useState(false);
  if (kiosk !== kioskSeen) {
    setKioskSeen(kiosk);
    setLeaving(kiosk && pathname !== GUEST_PAGE);
  }
  const guarded = kiosk && pathname !== GUEST_PAGE;
  if (leaving && !guarded) setLeaving(false);
  if (opened !== null && (opened !== pathname || !guarded)) setOpened(null);

  useEffect(() => {
    if (leaving) void navigate(GUEST_PAGE, { replace: true });
  }, [leaving, navigate]);

  useEffect(() => {
    if (!guarded || leaving || opened === pathname) return;
    let live = true;
    void requireOperator().then((allowed) => {
      if (!live) return;
      if (allowed) setOpened(pathname);
      else void navigate(GUEST_PAGE, { replace: true });
    });
    return () => {
      live = false;
    };
  }, [guarded, leaving, opened, pathname, navigate]);

  return guarded && opened !== pathname ? null : children;
}
