import { batteryLabel, batteryTone, clampLevel, type BatteryLabelMode, type BatteryTone } from './battery';

const TONE_COLOURS: Record<BatteryTone, string> = {
  charging: 'var(--success)',
  critical: 'var(--danger)',
  low: 'var(--orange)',
  normal: 'var(--text-muted)',
};

interface Props {
  level: number | null | undefined;
  charging?: boolean;
  labelMode?: BatteryLabelMode;
  title?: string;
}

/** Horizontal battery filled to the level, with the autonomy or percentage beside it. */
export function BatteryGauge({ level, charging = false, labelMode = 'autonomy', title }: Props) {
  if (level === null || level === undefined || Number.isNaN(level)) return null;
  const colour = TONE_COLOURS[batteryTone(level, charging)];
  const label = batteryLabel(level, labelMode, charging);
  return (
    <span className={`battery${charging ? ' charging' : ''}`} title={title} style={{ color: colour }}>
      <svg width="26" height="12" viewBox="0 0 26 12" aria-hidden="true">
        <rect x="0.5" y="0.5" width="20" height="11" rx="2" fill="none" stroke="currentColor" />
        <rect x="21.5" y="3.5" width="2.5" height="5" rx="1" fill="currentColor" />
        <rect className="fill" x="2.5" y="2.5" width={clampLevel(level) * 16} height="7" rx="1" fill="currentColor" />
        {charging && <path d="M11.5 1.5 L7.5 6.5 H10.5 L9 10.5 L13.5 5 H10.5 Z" fill="var(--yellow)" />}
      </svg>
      {label && <span>{label}</span>}
    </span>
  );
}
