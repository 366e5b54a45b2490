import { useSessionStore } from '../stores/sessionStore';
import { authClient } from './authClient';
import { requireOperator } from '../kioskLock/operatorGate';
import { login, logout, register } from './actions';

/** Signing out from a page: in kiosk mode only an operator may. */
async function signOut(): Promise<void> {
  if (await requireOperator()) await logout();
}

/** The session as pages see it. */
export function useSession() {
  const user = useSessionStore((s) => s.user);
  const isOffline = useSessionStore((s) => s.isOffline);
  const boot = useSessionStore((s) => s.boot);
  const applied = useSessionStore((s) => s.appliedReport);
  const reported = authClient.useSession();
  // Only a report not yet brought into the store is still settling: after a sign-out made
  // offline the library keeps reporting the old user, and that must lead to the login page.
  const isLoading = boot !== 'ready' || (!!reported.data?.user && reported.data !== applied);
  return { user, isLoading, isAuthenticated: !!user, isOffline, login, register, logout: signOut };
}
