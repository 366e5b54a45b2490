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
    if (isPending || boot !== 'pending') return;
    const { setBoot } = useSessionStore.getState();
    if (data?.user) {
      setBoot('ready');
      return;
    }
    setBoot('restoring');
    void restoreSession().finally(() => setBoot('ready'));
  }, [isPending, data, boot]);

  return null;
}
