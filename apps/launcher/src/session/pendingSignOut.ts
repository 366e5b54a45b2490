/**
 * A sign-out made offline cannot reach the server, whose session cookie then stays valid.
 * It is remembered here (across reloads) and finished when the server next reports that
 * session, so that the operator is not signed back in behind their back.
 */
const KEY = 'quorix.signOutPending';

export function markSignOutPending(): void {
  localStorage.setItem(KEY, '1');
}

export function clearSignOutPending(): void {
  localStorage.removeItem(KEY);
}

export function isSignOutPending(): boolean {
  return localStorage.getItem(KEY) === '1';
}
