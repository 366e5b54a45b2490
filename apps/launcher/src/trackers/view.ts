import type { ClickInput, MonitorRecord, SteamVrStartup } from '../commands';
import type { LighthouseRecord, TrackerRecord } from './records';

export type SteamVrStatus = 'unknown' | 'starting' | 'running' | 'not_running';

/** A text of the page's language, by key (i18next's `t`). */
export type Translate = (key: string, options?: Record<string, unknown>) => string;

/** The four start-up steps shown while SteamVR starts, in order; each label is `trackers.steps.<key>`. */
export const STARTUP_STEPS = [{ key: 'checking' }, { key: 'launching' }, { key: 'waiting' }, { key: 'ready' }] as const;

/** The step an event status stands at; a status that is no step (stopping, error) stands at the first. */
export function startupStepIndex(status: string): number {
  if (status === 'already_running') return STARTUP_STEPS.length - 1;
  return Math.max(0, STARTUP_STEPS.findIndex((s) => s.key === status));
}

export function startupTone(status: SteamVrStartup['status'] | ''): 'error' | 'ok' | 'neutral' {
  if (status === 'error') return 'error';
  return status === 'ready' || status === 'already_running' ? 'ok' : 'neutral';
}

export function trackerStatusWord(t: Pick<TrackerRecord, 'connected' | 'valid'>, tr: Translate): string {
  if (t.valid) return tr('trackers.status.tracking');
  return tr(t.connected ? 'trackers.status.connected' : 'trackers.status.disconnected');
}

export function baseStatusWord(b: Pick<LighthouseRecord, 'connected' | 'valid'>, tr: Translate): string {
  if (b.valid) return tr('trackers.base_status.active');
  return tr(b.connected ? 'trackers.base_status.connected' : 'trackers.base_status.offline');
}

/**
 * A role's name in the page's language. The back end names the roles it knows in French;
 * a role the texts do not know keeps that name, or its key when it has none.
 */
export function roleLabel(key: string, tr: Translate, backEndLabel?: string): string {
  return tr(`trackers.roles.${key || 'none'}`, { defaultValue: backEndLabel ?? key });
}

export function positionText(t: Pick<TrackerRecord, 'x' | 'y' | 'z'>): string {
  return [t.x, t.y, t.z].map((v) => v.toFixed(3)).join(', ');
}

const degrees = (v: number) => `${Math.round(v) === 0 ? 0 : Math.round(v)}°`;

export function rotationText(t: Pick<TrackerRecord, 'rx' | 'ry' | 'rz'>): string {
  return `p ${degrees(t.rx)} y ${degrees(t.ry)} r ${degrees(t.rz)}`;
}

export type ChipState = 'pressed' | 'touched' | 'off';

export type ButtonName = 'trigger' | 'grip' | 'menu' | 'trackpad' | 'thumb' | 'system';

/** A button chip; its label is `trackers.chips.<button>`. */
export interface Chip {
  button: ButtonName;
  state: ChipState;
}

const pressed = (on: boolean): ChipState => (on ? 'pressed' : 'off');

/** The button chips of a tracker card; handed trackers also show their trackpad, thumb and system button. */
export function buttonChips(t: TrackerRecord): Chip[] {
  const chips: Chip[] = [
    { button: 'trigger', state: pressed(t.trigger) },
    { button: 'grip', state: pressed(t.grip) },
    { button: 'menu', state: pressed(t.menu) },
  ];
  if (!t.role.includes('Handed')) return chips;
  return [
    ...chips,
    { button: 'trackpad', state: t.trackpad_pressed ? 'pressed' : t.trackpad_touched ? 'touched' : 'off' },
    { button: 'thumb', state: pressed(t.thumb) },
    { button: 'system', state: pressed(t.system) },
  ];
}

export const CHIP_MARKS: Record<ChipState, string> = { pressed: '●', touched: '○', off: '' };

export function connectedSerials(trackers: readonly Pick<TrackerRecord, 'serial' | 'connected'>[]): string[] {
  return trackers.filter((t) => t.connected).map((t) => t.serial);
}

/** Trackers connected now that were not connected when pairing began, in list order. */
export function newlyPaired(before: readonly string[], trackers: readonly Pick<TrackerRecord, 'serial' | 'connected'>[]): string[] {
  const known = new Set(before);
  return connectedSerials(trackers).filter((s) => !known.has(s));
}

export const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** True when a card would draw the same: every member it shows, compared as drawn. */
export function sameCard(a: TrackerRecord, b: TrackerRecord): boolean {
  return (
    a.index === b.index &&
    a.serial === b.serial &&
    a.role === b.role &&
    a.connected === b.connected &&
    a.valid === b.valid &&
    a.battery === b.battery &&
    a.is_charging === b.is_charging &&
    positionText(a) === positionText(b) &&
    rotationText(a) === rotationText(b) &&
    sameList(
      buttonChips(a).map((c) => c.state),
      buttonChips(b).map((c) => c.state),
    )
  );
}

/** The buttons a click can come from; each label is `trackers.chips.<input>`. */
export const CLICK_INPUTS: readonly ClickInput[] = ['trigger', 'grip', 'menu', 'trackpad', 'thumb', 'system', 'none'];

/** Whether the tracker holds the button chosen for clicks. */
export function clickInputHeld(t: TrackerRecord, input: ClickInput): boolean {
  switch (input) {
    case 'trigger':
      return t.trigger;
    case 'grip':
      return t.grip;
    case 'menu':
      return t.menu;
    case 'trackpad':
      return t.trackpad_pressed;
    case 'thumb':
      return t.thumb;
    case 'system':
      return t.system;
    default:
      return false;
  }
}

/** The tip offset in whole centimetres, as "1 / -2 / 0 cm". */
export function tipOffsetText(offset: readonly [number, number, number]): string {
  return `${offset.map((v) => String(Math.round(v * 100) || 0)).join(' / ')} cm`;
}

/** The monitor being calibrated, when there are several: "Écran 1/2 · DP-1 (principal)". */
export function monitorLabel(monitor: MonitorRecord, index: number, count: number, tr: Translate): string {
  const key = monitor.is_primary ? 'calibration.monitor_primary' : 'calibration.monitor';
  return tr(key, { number: index + 1, count, id: monitor.id });
}

/** The three targets of a monitor's calibration, on its horizontal centre line; each label is `calibration.targets.<key>`. */
export const CALIBRATION_TARGETS = [
  { left: 25, key: 'left' },
  { left: 50, key: 'centre' },
  { left: 75, key: 'right' },
] as const;
