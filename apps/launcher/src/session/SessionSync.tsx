import { useEffect } from 'react';
import { useSessionStore } from '../stores/sessionStore';
import { authClient } from './authClient';
import { applySession, restoreSession } from './sessionSync';

/** Follows the sign-in library's session and runs the start-up restore once. Renders nothing. */
export function SessionSync() {
  const { data, isPending } = authClient.useSession();
  const boot = useSessionStore((s) => s.boot);

  useEffect(() => {
    if (!isPending) void applySession(data ?? null);
  }, [data, isPending]);

  useEffect(() => {
    // Read the live state, not the render's: the restore must start once only.
    const { boot: current, setBoot } = useSessionStore.getState();
    if (isPending || current !== 'pending') return;
    if (data?.user) {
      setBoot('ready');
      return;
    }
    setBoot('restoring');
    void restoreSession().finally(() => setBoot('ready'));
  }, [isPending, data, boot]);

  return null;
}
