import { createAuthClient } from 'better-auth/react';
import { AUTH_BASE_URL } from '../config';

/** Client of the server's account service; the session lives in its cookie. */
export const authClient = createAuthClient({
  baseURL: AUTH_BASE_URL,
  fetchOptions: { credentials: 'include' },
});

export type AuthSession = typeof authClient.$Infer.Session;
