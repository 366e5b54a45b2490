// The response envelope of every /api/ route (except the account service
// under /api/auth): { success: true, data } or { success: false, error }.

export class ApiError extends Error {
  /**
   * @param {number} status HTTP status sent with the envelope
   * @param {string} message text for the `error` member
   */
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

/**
 * @param {import('hono').Context} c
 * @param {unknown} data must not be undefined: the client treats a missing `data` as a failure
 * @param {number} [status]
 */
export function ok(c, data, status = 200) {
  if (data === undefined) throw new Error('envelope data must be defined');
  return c.json({ success: true, data }, /** @type {any} */ (status));
}

/**
 * @param {import('hono').Context} c
 * @param {number} status
 * @param {string} message
 */
export function fail(c, status, message) {
  return c.json({ success: false, error: message }, /** @type {any} */ (status));
}
