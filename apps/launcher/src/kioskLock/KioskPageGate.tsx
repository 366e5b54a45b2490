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
 */
export function KioskPageGate({ children }: { children: ReactNode }) {
  const kiosk = useSessionStore((s) => s.isKioskMode);
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [opened, setOpened] = useState<string | null>(null);
  const guarded = kiosk && pathname !== GUEST_PAGE;
  if (opened !== null && opened !== pathname) setOpened(null);
  if (!guarded && opened !== null) setOpened(null);

  useEffect(() => {
    if (!guarded || opened === pathname) return;
    let live = true;
    void requireOperator().then((allowed) => {
      if (!live) return;
      if (allowed) setOpened(pathname);
      else void navigate(GUEST_PAGE, { replace: true });
    });
    return () => {
      live = false;
    };
  }, [guarded, opened, pathname, navigate]);

  return !guarded || opened === pathname ? children : null;
}
