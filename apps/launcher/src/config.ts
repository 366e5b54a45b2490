/** Origin of the Quorix API server (scheme, host, port), fixed when the UI is built. */
export const API_ORIGIN: string = String(import.meta.env.VITE_API_ORIGIN ?? '').replace(/\/+$/, '');

export const HEALTH_URL = `${API_ORIGIN}/health`;
export const AUTH_BASE_URL = `${API_ORIGIN}/api/auth`;
