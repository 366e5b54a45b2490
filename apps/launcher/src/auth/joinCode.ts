/**
 * The invitation-code field as the operator types: upper-cased, only A–Z and 0–9, at
 * most six characters, a hyphen after the third ("ABC-12").
 */
export function formatJoinCodeInput(typed: string): string {
  const chars = typed.toUpperCase().replace(/[^A-Z0-9]/g, '').slice(0, 6);
  return chars.length > 3 ? `${chars.slice(0, 3)}-${chars.slice(3)}` : chars;
}

/** Shown where an organization has no code. */
export const NO_JOIN_CODE = '—';

/**
 * A code as the settings and the account panel show it: its letters and digits as
 * XXX-XXX; a code that does not reduce to six of them is shown as stored.
 */
export function displayJoinCode(code: string | null | undefined): string {
  if (!code) return NO_JOIN_CODE;
  const chars = code.replace(/[^A-Z0-9]/g, '');
  return chars.length === 6 ? `${chars.slice(0, 3)}-${chars.slice(3)}` : code;
}

/**
 * A code as the Organization page shows it: a hyphen after the third character when it
 * starts with four letters or digits ("ABC123" → "ABC-123"), anything else as stored.
 */
export function hyphenateJoinCode(code: string | null | undefined): string {
  if (!code) return NO_JOIN_CODE;
  return code.replace(/^([A-Z0-9]{3})(?=[A-Z0-9])/, '$1-');
}
