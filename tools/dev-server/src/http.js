// Request helpers shared by the route modules.

import { ApiError } from './envelope.js';
import { MSG } from './messages.js';

/**
 * Reads a JSON object body. The launcher always sends JSON with its content
 * type; insisting on it also keeps plain cross-site form posts out.
 * @param {import('hono').Context} c
 * @param {{ optional?: boolean }} [opts] optional: an empty body reads as {}
 * @returns {Promise<Record<string, unknown>>}
 */
export async function readJson(c, opts = {}) {
  const text = await c.req.text();
  if (text.trim() === '' && opts.optional) return {};
  const type = c.req.header('content-type') ?? '';
  if (!/^application\/json\b/i.test(type)) throw new ApiError(415, MSG.JSON_REQUIRED);
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    throw new ApiError(400, MSG.INVALID_JSON);
  }
  if (body === null || typeof body !== 'object' || Array.isArray(body)) throw new ApiError(400, MSG.INVALID_JSON);
  return body;
}

/**
 * A required, trimmed, non-empty text member.
 * @param {Record<string, unknown>} body @param {string} field @param {number} max
 */
export function requiredText(body, field, max) {
  const value = body[field];
  const text = typeof value === 'string' ? value.trim() : '';
  if (!text) throw new ApiError(400, MSG.FIELD_REQUIRED(field));
  if (text.length > max) throw new ApiError(400, MSG.FIELD_TOO_LONG(field, max));
  return text;
}
