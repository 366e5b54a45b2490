import { api } from '../api/client';
import { ServerError } from '../api/errors';
import { invokeTolerant } from '../bridge';
import { cmd } from '../commands';
import { useSessionStore } from '../stores/sessionStore';
import { authClient } from './authClient';
import { clearSignOutPending, markSignOutPending } from './pendingSignOut';
import { registerMachine, unregisterMachine } from './machine';
import { refreshSession } from './sessionSync';

export const LOGIN_FAILED = 'Connexion échouée';
export const SIGN_UP_FAILED = 'Inscription échouée';

/** The account service's refusal, keeping its code so that the page can word it in its language. */
function refusal(error: { message?: string; code?: string }, fallback: string): Error {
  const message = error.message || fallback;
  return error.code ? new ServerError(message, error.code) : new Error(message);
}

export async function login(email: string, password: string): Promise<void> {
  clearSignOutPending();
  const { error } = await authClient.signIn.email({ email, password });
  if (error) throw refusal(error, LOGIN_FAILED);
  await registerMachine();
  await refreshSession();
}

export interface Registration {
  name: string;
  organizationName: string;
  email: string;
  password: string;
  joinCode?: string;
}

export async function register({ name, organizationName, email, password, joinCode }: Registration): Promise<void> {
  clearSignOutPending();
  const code = (joinCode ?? '').replace(/[^A-Z0-9]/g, '');
  // The code goes with the sign-up too: the server then makes no account for a code it does not know.
  const joining = code ? { join_code: code } : {};
  const { error } = await authClient.signUp.email({ name, email, password, ...joining });
  if (error) throw refusal(error, SIGN_UP_FAILED);
  await api.post('/api/user/setup', code ? { join_code: code } : { org_name: organizationName });
  await registerMachine();
  await refreshSession();
}

export async function logout(): Promise<void> {
  const offline = useSessionStore.getState().isOffline;
  if (!offline) await unregisterMachine();
  await invokeTolerant(cmd.delete_machine_token);
  await invokeTolerant(cmd.delete_cached_session);
  if (offline) markSignOutPending();
  else {
    try {
      await authClient.signOut();
    } catch {
      // the local session ends regardless
    }
  }
  useSessionStore.getState().logout();
}
