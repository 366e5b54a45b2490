// Error texts returned in the `error` member of the response envelope.
// The launcher shows them as they are. A refused machine sign-in must contain
// "invalid", "unauthorized" or "credentials": the launcher reads those words
// as "token refused" rather than "server unreachable".

export const MSG = Object.freeze({
  UNAUTHORIZED: 'Unauthorized',
  INVALID_MACHINE_CREDENTIALS: 'Invalid machine credentials',
  INVALID_JSON: 'Invalid JSON body',
  JSON_REQUIRED: 'Request body must be JSON (Content-Type: application/json)',
  ORIGIN_NOT_ALLOWED: 'Origin not allowed',
  NOT_FOUND: 'Not found',
  INTERNAL: 'Internal server error',

  FIELD_REQUIRED: (/** @type {string} */ field) => `${field} is required`,
  FIELD_TOO_LONG: (/** @type {string} */ field, /** @type {number} */ max) => `${field} must be at most ${max} characters`,
  FIELD_RANGE: (/** @type {string} */ field, /** @type {number} */ max) => `${field} must be a whole number from 0 to ${max}`,

  NO_ORGANIZATION: 'You do not belong to any organization',
  ALREADY_IN_ORGANIZATION: 'You already belong to an organization',
  SETUP_ONE_OF: 'Provide either org_name or join_code, not both',
  INVALID_JOIN_CODE: 'Invalid join code: 6 characters A-Z and 0-9 expected',
  UNKNOWN_JOIN_CODE: 'No organization matches this join code',
  SAME_ORGANIZATION: 'You already belong to this organization',
  MANAGERS_ONLY: 'Only the owner or an admin of the organization can do this',
  OWNER_ONLY: 'Only the owner of the organization can do this',
  INVALID_ROLE: 'Role must be "admin" or "member"',
  MEMBER_NOT_FOUND: 'Member not found',
  OWN_MEMBERSHIP: 'You cannot change or remove your own membership here',
  OWNER_PROTECTED: 'An owner cannot be changed or removed',

  GAME_NOT_FOUND: 'Game not found',
  VERSION_NOT_FOUND: 'Version not found',
  VERSION_EXISTS: 'This version already exists',
  GAME_EXISTS: 'This game already exists',
  SOFTWARE_NOT_FOUND: 'Software file not found',
  LINK_INVALID: 'Invalid or expired download link',
  NO_LAUNCHER_RELEASE: 'No launcher release published',
  LAUNCHER_PACKAGE_NOT_FOUND: 'Launcher package not found',
  NO_UPDATE_KEY: 'No update key: minisign is not installed or the database was not seeded',
});
