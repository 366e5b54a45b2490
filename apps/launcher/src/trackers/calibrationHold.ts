export const HOLD_TO_CALIBRATE_MS = 10_000;
export const COUNTDOWN_AFTER_MS = 2_000;

export type HoldState = { kind: 'silent' } | { kind: 'countdown'; seconds: number } | { kind: 'fire' };

/** What a trigger + grip hold of this length shows or does. */
export function holdState(heldMs: number): HoldState {
  if (heldMs >= HOLD_TO_CALIBRATE_MS) return { kind: 'fire' };
  if (heldMs < COUNTDOWN_AFTER_MS) return { kind: 'silent' };
  return { kind: 'countdown', seconds: Math.ceil((HOLD_TO_CALIBRATE_MS - heldMs) / 1000) };
}
