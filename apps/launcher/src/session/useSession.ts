import { useSessionStore } from '../stores/sessionStore';
import { authClient } from './authClient';
import { login, logout, register } from './actions';

/** The session as pages see it. */
export function useSession() {
  const user = useSessionStore((s) => s.user);
  const isOffline = useSessionStore((s) => s.isOffline);
  const boot = useSessionStore((s) => s.boot);
  const reported = authClient.useSession();
  const isLoading = boot !== 'ready' || (!!reported.data?.user && !user);
  return { user, isLoading, isAuthenticated: !!user, isOffline, login, register, logout };
}
