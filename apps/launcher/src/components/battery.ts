/** Hours of play a full tracker battery gives. */
export const FULL_BATTERY_HOURS = 7;

export type BatteryLabelMode = 'autonomy' | 'percent';

export function clampLevel(level: number): number {
  return Math.min(1, Math.max(0, level));
}

/** Remaining play time, as in ~3h, ~2.5h or ~15min. */
export function autonomyText(level: number): string {
  const hours = clampLevel(level) * FULL_BATTERY_HOURS;
  if (hours >= 1) {
    const rounded = Math.round(hours * 2) / 2;
    return `~${Number.isInteger(rounded) ? rounded.toFixed(0) : rounded.toFixed(1)}h`;
  }
  const minutes = Math.max(5, Math.round((hours * 60) / 5) * 5);
  return `~${minutes}min`;
}

/** The gauge's text: nothing while charging. */
export function batteryLabel(level: number, mode: BatteryLabelMode, charging: boolean): string {
  if (charging) return '';
  return mode === 'percent' ? `${Math.round(clampLevel(level) * 100)}%` : autonomyText(level);
}

export type BatteryTone = 'charging' | 'critical' | 'low' | 'normal';

export function batteryTone(level: number, charging: boolean): BatteryTone {
  if (charging) return 'charging';
  const l = clampLevel(level);
  if (l < 0.1) return 'critical';
  if (l < 0.3) return 'low';
  return 'normal';
}
