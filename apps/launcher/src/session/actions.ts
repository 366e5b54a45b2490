import { api } from '../api/client';
import { invokeTolerant } from '../bridge';
import { cmd } from '../commands';
import { useSessionStore } from '../stores/sessionStore';
import { authClient } from './authClient';
import { registerMachine, unregisterMachine } from './machine';
import { refreshSession } from './sessionSync';

export const LOGIN_FAILED = 'Connexion échouée';
export const SIGN_UP_FAILED = 'Inscription échouée';

export async function login(email: string, password: string): Promise<void> {
  const { error } = await authClient.signIn.email({ email, password });
  if (error) throw new Error(error.message || LOGIN_FAILED);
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
  const { error } = await authClient.signUp.email({ name, email, password });
  if (error) throw new Error(error.message || SIGN_UP_FAILED);
  const code = (joinCode ?? '').replace(/[^A-Z0-9]/g, '');
  await api.post('/api/user/setup', code ? { join_code: code } : { org_name: organizationName });
  await registerMachine();
  await refreshSession();
}

export async function logout(): Promise<void> {
  const offline = useSessionStore.getState().isOffline;
  if (!offline) await unregisterMachine();
  await invokeTolerant(cmd.delete_machine_token);
  await invokeTolerant(cmd.delete_cached_session);
  if (!offline) {
    try {
      await authClient.signOut();
    } catch {
      // the local session ends regardless
    }
  }
  useSessionStore.getState().logout();
}
