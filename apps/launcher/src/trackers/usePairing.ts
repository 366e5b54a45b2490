import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { errorText, invoke, invokeTolerant } from '../bridge';
import { cmd } from '../commands';

const RESTART_POLL_MS = 2000;
/** The receiver value that stands for pairing through SteamVR's own window. */
export const STEAMVR_RECEIVER = 'steamvr';

export interface PairingState {
  open: boolean;
  busy: boolean;
  /** The dongle in pairing mode, or STEAMVR_RECEIVER. */
  receiver: string | null;
  error: string | null;
  /** Serials connected when the dialog opened. */
  before: readonly string[];
  restartNeeded: boolean;
}

const CLOSED: PairingState = { open: false, busy: false, receiver: null, error: null, before: [], restartNeeded: false };

/** The pairing dialog's state and actions; `connected` gives the serials connected now. */
export function usePairing(connected: () => readonly string[]) {
  const [state, setState] = useState<PairingState>(CLOSED);
  const session = useRef(0);
  const shown = useRef(state);
  useLayoutEffect(() => {
    shown.current = state;
  });

  const open = useCallback(async () => {
    const id = ++session.current;
    setState({ ...CLOSED, open: true, busy: true, before: connected() });
    try {
      const receiver = await invoke(cmd.start_tracker_pairing);
      if (session.current === id) setState((s) => ({ ...s, busy: false, receiver }));
    } catch (e) {
      if (session.current === id) setState((s) => ({ ...s, busy: false, error: errorText(e) }));
    }
  }, [connected]);

  const openSteamVrWindow = useCallback(async () => {
    const id = session.current;
    setState((s) => ({ ...s, busy: true, error: null, receiver: STEAMVR_RECEIVER }));
    try {
      await invoke(cmd.open_steamvr_pairing);
      if (session.current === id) setState((s) => ({ ...s, busy: false }));
    } catch (e) {
      if (session.current === id) setState((s) => ({ ...s, busy: false, error: errorText(e) }));
    }
  }, []);

  const close = useCallback(() => {
    session.current++;
    const { open: wasOpen, receiver } = shown.current;
    if (wasOpen) void invokeTolerant(receiver === STEAMVR_RECEIVER ? cmd.close_steamvr_pairing : cmd.stop_tracker_pairing);
    setState(CLOSED);
  }, []);

  const restartSteamVr = useCallback(async () => {
    await invokeTolerant(cmd.stop_tracker_pairing);
    try {
      await invoke(cmd.restart_steamvr);
    } catch (e) {
      window.alert(`Erreur: ${errorText(e)}`);
    }
    close();
  }, [close]);

  useEffect(() => {
    if (!state.open) return;
    let alive = true;
    const poll = async () => {
      const needed = await invokeTolerant(cmd.steamvr_restart_needed);
      if (alive && needed !== null) setState((s) => (s.restartNeeded === needed ? s : { ...s, restartNeeded: needed }));
    };
    void poll();
    const timer = setInterval(() => void poll(), RESTART_POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [state.open]);

  return { state, open, openSteamVrWindow, close, restartSteamVr };
}
