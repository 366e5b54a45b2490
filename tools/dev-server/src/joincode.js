import { randomInt } from 'node:crypto';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
export const JOIN_CODE_PATTERN = /^[A-Z0-9]{6}$/;

export function newJoinCode() {
  let code = '';
  for (let i = 0; i < 6; i++) code += ALPHABET[randomInt(ALPHABET.length)];
  return code;
}

/**
 * Reduces a typed code (any case, hyphen or blanks, e.g. "abc-123") to its
 * stored form, or null when what remains is not a valid code.
 * @param {unknown} typed
 */
export function normalizeJoinCode(typed) {
  if (typeof typed !== 'string') return null;
  const code = typed.toUpperCase().replace(/[\s-]/g, '');
  return JOIN_CODE_PATTERN.test(code) ? code : null;
}
