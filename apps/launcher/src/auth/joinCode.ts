/**
 * The invitation-code field as the operator types: upper-cased, only A–Z and 0–9, at
 * most six characters, a hyphen after the third ("ABC-12").
 */
export function formatJoinCodeInput(typed: string): string {
  const chars = typed.toUpperCase().replace(/[^A-Z0-9]/g, '').slice(0, 6);
  return chars.length > 3 ? `${chars.slice(0, 3)}-${chars.slice(3)}` : chars;
}

/** A stored six-character code as shown to people: XXX-XXX. */
export function displayJoinCode(code: string): string {
  return code.length === 6 ? `${code.slice(0, 3)}-${code.slice(3)}` : code;
}
