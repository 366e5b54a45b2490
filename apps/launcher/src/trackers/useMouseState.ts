import { useEffect, useState } from 'react';
import { listen } from '../bridge';
import { ev, type MouseControlState } from '../commands';

export const INITIAL_MOUSE_STATE: MouseControlState = {
  calibrated: false,
  active: false,
  tracker_index: null,
  click_input: 'trigger',
  pointer_axis_label: '+Y',
  tip_offset: [0, 0, 0],
  preset: 'simple',
};

/** The tracker mouse control's last snapshot, as the back end announces it. */
export function useMouseState() {
  const [state, setState] = useState<MouseControlState>(INITIAL_MOUSE_STATE);
  useEffect(() => listen(ev.mouse_control_state, ({ payload }) => setState(payload)), []);
  return [state, setState] as const;
}
