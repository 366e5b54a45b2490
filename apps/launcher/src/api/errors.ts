import i18n from '../i18n';

/** A refusal of the server that names its reason by a code (the account service does). */
export class ServerError extends Error {
  constructor(
    message: string,
    readonly code: string,
  ) {
    super(message);
  }
}

/**
 * The server's fixed refusal texts and the codes they stand for, so that they can be shown
 * in the page's language like the account service's coded errors.
 */
const KNOWN_TEXTS: Record<string, string> = {
  Unauthorized: 'UNAUTHORIZED',
  'Internal server error': 'INTERNAL',
  'You do not belong to any organization': 'NO_ORGANIZATION',
  'You already belong to an organization': 'ALREADY_IN_ORGANIZATION',
  'Invalid join code: 6 characters A-Z and 0-9 expected': 'INVALID_JOIN_CODE',
  'No organization matches this join code': 'UNKNOWN_JOIN_CODE',
  'You already belong to this organization': 'SAME_ORGANIZATION',
  'Only the owner or an admin of the organization can do this': 'MANAGERS_ONLY',
  'Only the owner of the organization can do this': 'OWNER_ONLY',
  'Game not found': 'GAME_NOT_FOUND',
  'Version not found': 'VERSION_NOT_FOUND',
};

const UNREACHABLE = 'UNREACHABLE';

/** What the browsers' fetch throws when no answer came: the server or the network is away. */
const NETWORK_FAILURES = ['Failed to fetch', 'NetworkError when attempting to fetch resource.', 'Load failed'];

function isNetworkFailure(reason: unknown): boolean {
  return reason instanceof Error && NETWORK_FAILURES.includes(reason.message);
}

function codeOf(reason: unknown): string | null {
  if (isNetworkFailure(reason)) return UNREACHABLE;
  if (reason instanceof ServerError) return reason.code;
  if (reason instanceof Error) return KNOWN_TEXTS[reason.message] ?? null;
  return null;
}

/**
 * The text to show for a failed server request, in the page's language when its reason is
 * known; otherwise the message as it came (empty when there is none).
 */
export function serverErrorText(reason: unknown): string {
  const code = codeOf(reason);
  const key = `server_errors.${code}`;
  if (code && i18n.exists(key)) return i18n.t(key);
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return '';
}
