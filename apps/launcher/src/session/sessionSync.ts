import { api } from '../api/client';
import type { CurrentUserData, Organization } from '../api/types';
import { errorText, invokeTolerant } from '../bridge';
import { cmd } from '../commands';
import { useSessionStore, type SessionUser } from '../stores/sessionStore';
import { authClient } from './authClient';
import { clearSignOutPending, isSignOutPending } from './pendingSignOut';
import { isMachineTokenRefused, machineSignIn, startupMachineCredentials } from './machine';

interface LibraryUser {
  id: string;
  email: string;
  name?: string | null;
  createdAt?: Date | string | null;
}

export interface LibrarySession {
  user?: LibraryUser | null;
}

interface SessionAtomValue {
  data: LibrarySession | null;
  isPending: boolean;
  refetch(): Promise<void>;
}

/** The cached session handed to write_cached_session. */
export interface CachedSession {
  user: SessionUser;
  organization: CurrentUserData['organization'];
}

function sessionAtom() {
  return authClient.$store.atoms.session as { get(): SessionAtomValue };
}

export function toSessionUser(user: LibraryUser): SessionUser {
  const created = user.createdAt;
  return {
    id: user.id,
    email: user.email,
    name: user.name ?? '',
    created_at: created instanceof Date ? created.toISOString() : (created ?? ''),
  };
}

function cacheSession(user: SessionUser, organization: Organization | null) {
  const cached: CachedSession = { user, organization };
  return invokeTolerant(cmd.write_cached_session, { json: JSON.stringify(cached) });
}

/**
 * The organization after a change made from this launcher (rename, new code, another
 * organization): into the store, and into the cached session so that an offline start
 * shows it too.
 */
export async function storeOrganization(organization: Organization): Promise<void> {
  const { user, setOrganization } = useSessionStore.getState();
  setOrganization(organization);
  if (user) await cacheSession(user, organization);
}

/**
 * Brings the store in line with a session reported by the sign-in library. The same
 * report (by identity) is applied once unless `force` is given.
 */
export async function applySession(data: LibrarySession | null, force = false): Promise<void> {
  const store = useSessionStore.getState();
  if (!force && data === store.appliedReport) return;
  store.setAppliedReport(data);
  let user = data?.user ? toSessionUser(data.user) : null;
  if (user && isSignOutPending()) {
    user = null;
    try {
      await authClient.signOut();
      clearSignOutPending();
    } catch {
      // still unreachable: the next report tries again
    }
  }
  if (!user) {
    // Offline, the cached identity stands in for the session the server cannot confirm.
    if (!store.isOffline) {
      store.setUser(null);
      store.setOrganization(null);
    }
    return;
  }
  store.setUser(user);
  if (store.isOffline) store.setIsOffline(false);
  try {
    // The request cache is loaded with the signed-in pages, not with the login page.
    const { queryClient } = await import('../api/queryClient');
    const me = await queryClient.fetchQuery({ queryKey: ['user', 'me'], queryFn: () => api.get<CurrentUserData>('/api/user/me'), staleTime: 0 });
    const organization = me?.organization ?? null;
    useSessionStore.getState().setOrganization(organization);
    await cacheSession(user, organization);
  } catch {
    // organization stays as it was; the next session change retries
  }
}

/** Asks the sign-in library for the session again and applies what it reports. */
export async function refreshSession(): Promise<void> {
  const atom = sessionAtom();
  await atom.get().refetch();
  await applySession(atom.get().data, true);
}

function adoptCachedSession(text: string): void {
  let cached: Partial<CachedSession> | null;
  try {
    cached = JSON.parse(text) as Partial<CachedSession> | null;
  } catch {
    return;
  }
  if (!cached?.user || typeof cached.user.id !== 'string') return;
  const store = useSessionStore.getState();
  store.setUser(cached.user);
  store.setOrganization(cached.organization ?? null);
  store.setIsOffline(true);
}

/**
 * Start-up restore when the library reports no session: machine sign-in with the stored
 * token, or, when the server seems unreachable, the sealed cache of the last session.
 */
export async function restoreSession(): Promise<void> {
  const credentials = await startupMachineCredentials();
  if (!credentials) return;
  try {
    await machineSignIn(credentials);
    await refreshSession();
  } catch (e) {
    if (isMachineTokenRefused(errorText(e))) return;
    const cached = await invokeTolerant(cmd.read_cached_session);
    if (cached) adoptCachedSession(cached);
  }
}
