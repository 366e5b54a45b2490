/** Origin of the Quorix API server (scheme, host, port), fixed when the UI is built. */
export const API_ORIGIN: string = String(import.meta.env.VITE_API_ORIGIN ?? '').replace(/\/+$/, '');

export const HEALTH_URL = `${API_ORIGIN}/health`;
export const AUTH_BASE_URL = `${API_ORIGIN}/api/auth`;

/**
 * How long trigger + grip are held to start a calibration: 10 s, unless the UI is built with
 * VITE_CALIBRATION_HOLD_MS (tests shorten it; the countdown keeps its proportions).
 */
export const CALIBRATION_HOLD_MS: number = (() => {
  const ms = Number(import.meta.env.VITE_CALIBRATION_HOLD_MS);
  return Number.isInteger(ms) && ms > 0 ? ms : 10_000;
})();
