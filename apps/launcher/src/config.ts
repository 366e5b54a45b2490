/**
 * Origin of the Quorix API server (scheme, host, port). A built UI carries it in its
 * page (`quorix-api-origin`), where placing the UI for another server rewrites it
 * (scripts/place-ui.mjs) without a rebuild; the build-time value is the fallback.
 */
function apiOrigin(): string {
  const fromPage =
    typeof document === 'undefined'
      ? undefined
      : document.querySelector<HTMLMetaElement>('meta[name="quorix-api-origin"]')?.content;
  const origin = fromPage && /^https?:\/\//.test(fromPage) ? fromPage : String(import.meta.env.VITE_API_ORIGIN ?? '');
  return origin.replace(/\/+$/, '');
}

export const API_ORIGIN: string = apiOrigin();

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
