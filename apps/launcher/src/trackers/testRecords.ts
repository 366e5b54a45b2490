import type { TrackerRecord } from './records';

/** A connected, tracked tracker with no role and nothing pressed; `change` overrides members. */
export function trackerRecord(change: Partial<TrackerRecord> = {}): TrackerRecord {
  return {
    index: 3,
    serial: 'LHR-1',
    role: '',
    role_key: '',
    connected: true,
    valid: true,
    x: 0,
    y: 1,
    z: 0,
    nx: 0,
    ny: 0,
    nz: 1,
    rx: 0,
    ry: 0,
    rz: 0,
    battery: 0.5,
    is_charging: false,
    button_pressed: false,
    trigger: false,
    grip: false,
    menu: false,
    trackpad_pressed: false,
    trackpad_touched: false,
    thumb: false,
    system: false,
    ...change,
  };
}
