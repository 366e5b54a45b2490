/** Reply body of every API request outside /api/auth. */
export interface Envelope<T> {
  success?: boolean;
  data?: T;
  error?: string;
}

export const API_ERROR = 'API error';

/**
 * The result carried by a reply body, whatever the HTTP status: `data` when `success`
 * is true and `data` is present, otherwise a failure with `error` ("API error" when
 * there is none). A body that is not JSON fails with the parser's message.
 */
export function unwrapEnvelope<T>(body: string): T {
  const parsed: unknown = JSON.parse(body);
  if (parsed !== null && typeof parsed === 'object') {
    const envelope = parsed as Envelope<T>;
    if (envelope.success === true && 'data' in envelope) return envelope.data as T;
    if (typeof envelope.error === 'string' && envelope.error !== '') throw new Error(envelope.error);
  }
  throw new Error(API_ERROR);
}
