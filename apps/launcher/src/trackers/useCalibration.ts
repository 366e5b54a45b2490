import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { errorText, invoke, invokeTolerant } from '../bridge';
import i18n from '../i18n';
import { cmd, type MonitorRecord, type WindowState } from '../commands';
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
/** How long the window manager is given to carry out each change of the window's state. */
export const WINDOW_STATE_PAUSE_MS = 30;

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const putWindow = (s: WindowState) =>
  invokeTolerant(cmd.restore_window_state, {
    x: s.x,
    y: s.y,
    width: s.width,
    height: s.height,
    maximized: s.maximized,
    fullscreen: s.fullscreen,
    alwaysOnTop: s.always_on_top,
  });

/**
 * Remembers the main window and leaves maximised, then full screen, so that covering a
 * monitor gives it exactly that monitor's rectangle. Resolves the remembered state, or null
 * when the host has no window to remember.
 */
async function releaseWindow(): Promise<WindowState | null> {
  const remembered = await invokeTolerant(cmd.get_window_state);
  if (!remembered) return null;
  let now = remembered;
  if (now.maximized) {
    now = { ...now, maximized: false };
    await putWindow(now);
    await pause(WINDOW_STATE_PAUSE_MS);
  }
  if (now.fullscreen) {
    now = { ...now, fullscreen: false };
    await putWindow(now);
    await pause(WINDOW_STATE_PAUSE_MS);
  }
  return remembered;
}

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

  // The window as it was before the dialog moved it; closing waits for it, so that the window
  // is put back after, never before, the dialog's own changes.
  const placed = useRef<Promise<WindowState | null>>(Promise.resolve(null));
  // Which opening of the dialog is current: one closed while it listed the monitors leaves the window alone.
  const session = useRef(0);

  const open = useCallback(async (tracker: number) => {
    const id = ++session.current;
    setState({ ...CLOSED, open: true, busy: true, tracker });
    const monitors = (await invokeTolerant(cmd.list_monitors)) ?? [];
    if (session.current !== id) return;
    placed.current = releaseWindow();
    await placed.current;
    if (session.current === id) setState((s) => ({ ...s, busy: false, monitors }));
  }, []);

  const close = useCallback(() => {
    session.current += 1;
    const covered = current.current.monitors.length > 0;
    const remembered = placed.current;
    placed.current = Promise.resolve(null);
    void remembered.then((s) => {
      if (s) return putWindow(s);
      // Without a remembered state, covering has left the window above the others; only kiosk mode wants that.
      if (covered) return invokeTolerant(cmd.set_always_on_top, { enabled: useSessionStore.getState().isKioskMode });
    });
    setState(CLOSED);
  }, []);

  // Leaving the page in the middle of a calibration puts the window back too.
  useEffect(
    () => () => {
      if (current.current.open) close();
    },
    [close],
  );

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
      window.alert(i18n.t('calibration.error', { error: errorText(e) }));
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
