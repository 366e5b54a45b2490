import { useCallback, useEffect, useState } from 'react';
import { errorText, invoke, invokeTolerant, listen } from '../bridge';
import i18n from '../i18n';
import { cmd, ev, type ClickInput, type MouseControlState } from '../commands';

export const INITIAL_MOUSE_STATE: MouseControlState = {
  calibrated: false,
  active: false,
  tracker_index: null,
  click_input: 'trigger',
  pointer_axis_label: '+Y',
  tip_offset: [0, 0, 0],
  preset: 'simple',
};

/** A command started by a button: its result, or nothing after an alert with its error. */
async function acted<T>(call: Promise<T>, prefix = i18n.t('trackers.error_prefix')): Promise<{ value: T } | null> {
  try {
    return { value: await call };
  } catch (e) {
    window.alert(prefix + errorText(e));
    return null;
  }
}

/** The tracker mouse control: its last snapshot and the page's actions on it. */
export function useMouseControl() {
  const [state, setState] = useState<MouseControlState>(INITIAL_MOUSE_STATE);

  const refresh = useCallback(async () => {
    const next = await invokeTolerant(cmd.get_mouse_control_state);
    if (next) setState(next);
  }, []);

  useEffect(() => {
    const off = listen(ev.mouse_control_state, ({ payload }) => setState(payload));
    void invokeTolerant(cmd.load_calibration).then((loaded) => {
      if (loaded === true) void refresh();
    });
    return off;
  }, [refresh]);

  const setActive = useCallback(
    async (active: boolean, trackerIndex: number) => {
      if (await acted(invoke(cmd.set_mouse_control, { active, trackerIndex }))) await refresh();
    },
    [refresh],
  );

  const setClickInput = useCallback(
    async (input: ClickInput) => {
      if (await acted(invoke(cmd.set_mouse_click_input, { input }))) await refresh();
    },
    [refresh],
  );

  const cycleAxis = useCallback(async () => {
    const done = await acted(invoke(cmd.cycle_pointer_axis));
    if (done) setState((s) => ({ ...s, pointer_axis_label: done.value[1] }));
  }, []);

  const setPreset = useCallback(async (preset: 'simple' | 'spray') => {
    const done = await acted(invoke(cmd.set_pointer_preset, { preset }));
    if (done) setState(done.value);
  }, []);

  const nudge = useCallback(async (dx: number, dy: number, dz: number) => {
    const done = await acted(invoke(cmd.nudge_tip_offset, { dx, dy, dz }));
    if (done) setState(done.value);
  }, []);

  const clear = useCallback(async () => {
    if (await acted(invoke(cmd.clear_calibration), i18n.t('calibration.clear_error_prefix'))) await refresh();
  }, [refresh]);

  return { state, refresh, setActive, setClickInput, cycleAxis, setPreset, nudge, clear };
}

export type MouseControl = ReturnType<typeof useMouseControl>;
