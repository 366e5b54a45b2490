export const HOLD_TO_CALIBRATE_MS = 10_000;
export const COUNTDOWN_AFTER_MS = 2_000;

export type HoldState = { kind: 'silent' } | { kind: 'countdown'; seconds: number } | { kind: 'fire' };

/**
 * What a trigger + grip hold of this length shows or does. `scale` shortens every step of
 * the hold alike: at 0.5 it fires after 5 s and counts 8, 7, … from 1 s.
 */
export function holdState(heldMs: number, scale = 1): HoldState {
  const held = heldMs / scale;
  if (held >= HOLD_TO_CALIBRATE_MS) return { kind: 'fire' };
  if (held < COUNTDOWN_AFTER_MS) return { kind: 'silent' };
  return { kind: 'countdown', seconds: Math.ceil((HOLD_TO_CALIBRATE_MS - held) / 1000) };
}
