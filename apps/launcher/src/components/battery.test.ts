import { describe, expect, it } from 'vitest';
import { batteryLabel, batteryTone } from './battery';

describe('battery gauge text', () => {
  it.each<[number, string]>([
    [1, '~7h'],
    [1.4, '~7h'],
    [0.5, '~3.5h'],
    [0.43, '~3h'],
    [0.45, '~3h'],
    [0.47, '~3.5h'],
    [0.15, '~1h'],
    [0.143, '~1h'],
    [0.14, '~60min'],
    [0.036, '~15min'],
    [0.1, '~40min'],
    [0.005, '~5min'],
    [0.01, '~5min'],
    [0, '~5min'],
    [-0.2, '~5min'],
  ])('autonomy at level %d is %s', (level, text) => {
    expect(batteryLabel(level, 'autonomy', false)).toBe(text);
  });

  it.each<[number, string]>([
    [0.504, '50%'],
    [0.995, '100%'],
    [1.3, '100%'],
    [0, '0%'],
  ])('percentage at level %d is %s', (level, text) => {
    expect(batteryLabel(level, 'percent', false)).toBe(text);
  });

  it.each(['autonomy', 'percent'] as const)('shows no %s text while charging', (mode) => {
    expect(batteryLabel(0.6, mode, true)).toBe('');
  });

  it.each<[number, boolean, string]>([
    [0.05, true, 'charging'],
    [0.09, false, 'critical'],
    [0.1, false, 'low'],
    [0.29, false, 'low'],
    [0.3, false, 'normal'],
  ])('level %d (charging %s) is %s', (level, charging, tone) => {
    expect(batteryTone(level, charging)).toBe(tone);
  });
});
