/** The back end's tracker record, as `trackers_update` and `list_vr_trackers` carry it. */
export interface TrackerRecord {
  index: number;
  serial: string;
  /** SteamVR's role string ("TrackerRole_Handed"), empty for none. */
  role: string;
  role_key: string;
  connected: boolean;
  valid: boolean;
  x: number;
  y: number;
  z: number;
  nx: number;
  ny: number;
  nz: number;
  /** Euler angles in degrees. */
  rx: number;
  ry: number;
  rz: number;
  battery: number | null;
  is_charging: boolean | null;
  button_pressed: boolean;
  trigger: boolean;
  grip: boolean;
  menu: boolean;
  trackpad_pressed: boolean;
  trackpad_touched: boolean;
  thumb: boolean;
  system: boolean;
}

export interface LighthouseRecord {
  index: number;
  serial: string;
  model: string;
  connected: boolean;
  valid: boolean;
}

export type StripTracker = Pick<TrackerRecord, 'index' | 'serial' | 'connected' | 'valid' | 'battery' | 'is_charging'>;

export function stripTrackers(records: TrackerRecord[]): StripTracker[] {
  return records
    .filter((r) => r.connected)
    .map(({ index, serial, connected, valid, battery, is_charging }) => ({ index, serial, connected, valid, battery, is_charging }));
}

const percent = (level: number | null) => (level === null ? null : Math.round(level * 100));

/** True when two lists would draw the same status strip (battery compared to the whole percent). */
export function sameStrip(a: readonly StripTracker[], b: readonly StripTracker[]): boolean {
  return (
    a.length === b.length &&
    a.every((x, i) => {
      const y = b[i]!;
      return (
        x.index === y.index &&
        x.serial === y.serial &&
        x.connected === y.connected &&
        x.valid === y.valid &&
        x.is_charging === y.is_charging &&
        percent(x.battery) === percent(y.battery)
      );
    })
  );
}

export function sameLighthouses(a: readonly LighthouseRecord[], b: readonly LighthouseRecord[]): boolean {
  return (
    a.length === b.length &&
    a.every((x, i) => {
      const y = b[i]!;
      return x.index === y.index && x.serial === y.serial && x.model === y.model && x.connected === y.connected && x.valid === y.valid;
    })
  );
}

/** Dot colour: pose valid, connected without a valid pose, or neither. */
export function poseState(device: { connected: boolean; valid: boolean }): 'ok' | 'partial' | 'lost' {
  if (device.connected && device.valid) return 'ok';
  return device.connected ? 'partial' : 'lost';
}
