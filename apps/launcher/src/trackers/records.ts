/** Members of the back end's tracker record that the shell reads. */
export interface TrackerRecord {
  index: number;
  serial: string;
  connected: boolean;
  valid: boolean;
  battery: number | null;
  is_charging: boolean | null;
  trigger?: boolean;
  grip?: boolean;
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
      return x.index === y.index && x.serial === y.serial && x.connected === y.connected && x.valid === y.valid;
    })
  );
}

/** Dot colour: pose valid, connected without a valid pose, or neither. */
export function poseState(device: { connected: boolean; valid: boolean }): 'ok' | 'partial' | 'lost' {
  if (device.connected && device.valid) return 'ok';
  return device.connected ? 'partial' : 'lost';
}
