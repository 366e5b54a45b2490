import { useEffect } from 'react';
import { checkHealth } from '../api/client';
import { machineSignIn, readMachineCredentials } from '../session/machine';
import { refreshSession } from '../session/sessionSync';
import { useSessionStore } from '../stores/sessionStore';
import { startConnectivityMonitor } from './monitor';

export function useConnectivityMonitor() {
  useEffect(
    () =>
      startConnectivityMonitor({
        isOffline: () => useSessionStore.getState().isOffline,
        setOffline: (offline) => useSessionStore.getState().setIsOffline(offline),
        subscribeOffline: (cb) => useSessionStore.subscribe(cb),
        checkHealth,
        readCredentials: readMachineCredentials,
        signIn: async (credentials) => {
          await machineSignIn(credentials);
          await refreshSession();
        },
        events: window,
      }),
    [],
  );
}
