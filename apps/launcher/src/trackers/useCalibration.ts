import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { errorText, invoke, invokeTolerant } from '../bridge';
import { cmd, type MonitorRecord } from '../commands';
import { useSessionStore } from '../stores/sessionStore';

export interface CalibrationState {
  open: boolean;
  step: number;
  validating: boolean;
  busy: boolean;
  monitors: readonly MonitorRecord[];
  monitor: number;
  tracker: number;
}

const CLOSED: CalibrationState = { open: false, step: 0, validating: false, busy: false, monitors: [], monitor: 0, tracker: 0 };
export const CALIBRATION_STEPS = 3;

/**
 * The calibration dialog: three points per monitor recorded with the tracker, then a check
 * with the mouse control on. `refresh` reloads the mouse state after each change.
 */
export function useCalibration(refresh: () => Promise<void>) {
  const [state, setState] = useState<CalibrationState>(CLOSED);
  const current = useRef(state);
  useLayoutEffect(() => {
    current.current = state;
  });

  const open = useCallback(async (tracker: number) => {
    setState({ ...CLOSED, open: true, busy: true, tracker });
    const monitors = (await invokeTolerant(cmd.list_monitors)) ?? [];
    setState((s) => (s.open && s.tracker === tracker ? { ...s, busy: false, monitors } : s));
  }, []);

  // Covering a monitor keeps the window above the others; only kiosk mode wants that after.
  const close = useCallback(() => {
    if (current.current.monitors.length > 0) void invokeTolerant(cmd.set_always_on_top, { enabled: useSessionStore.getState().isKioskMode });
    setState(CLOSED);
  }, []);

  const nextMonitor = useCallback(() => {
    const { monitor, monitors } = current.current;
    if (monitor + 1 >= monitors.length) close();
    else setState((s) => ({ ...s, monitor: monitor + 1, step: 0, validating: false }));
  }, [close]);

  const record = useCallback(async () => {
    const s = current.current;
    if (!s.open || s.busy || s.validating) return;
    setState({ ...s, busy: true });
    const monitorId = s.monitors[s.monitor]?.id ?? null;
    try {
      await invoke(cmd.record_calibration_point, { trackerIndex: s.tracker, step: s.step, monitorId });
      if (s.step + 1 < CALIBRATION_STEPS) {
        setState((x) => ({ ...x, busy: false, step: s.step + 1 }));
        return;
      }
      await invoke(cmd.save_calibration);
      await invoke(cmd.set_mouse_control, { active: true, trackerIndex: s.tracker });
      await refresh();
      setState((x) => ({ ...x, busy: false, validating: true }));
    } catch (e) {
      setState((x) => ({ ...x, busy: false }));
      window.alert(`Erreur de calibration: ${errorText(e)}`);
    }
  }, [refresh]);

  const stopControl = useCallback(async () => {
    await invokeTolerant(cmd.set_mouse_control, { active: false, trackerIndex: current.current.tracker });
    await refresh();
  }, [refresh]);

  const redo = useCallback(async () => {
    await stopControl();
    setState((s) => ({ ...s, step: 0, validating: false }));
  }, [stopControl]);

  const validateAndNext = useCallback(async () => {
    await stopControl();
    nextMonitor();
  }, [stopControl, nextMonitor]);

  // A calibration over a monitor covers it with the window, when the shell can.
  const { open: isOpen, monitors, monitor } = state;
  useEffect(() => {
    const m = monitors[monitor];
    if (!isOpen || !m) return;
    void invokeTolerant(cmd.cover_monitor, { x: m.x, y: m.y, w: m.width, h: m.height });
  }, [isOpen, monitors, monitor]);

  return { state, open, close, record, nextMonitor, redo, validateAndNext };
}

export type Calibration = ReturnType<typeof useCalibration>;
