import { api } from '../api/client';
import type { MachineRegistration } from '../api/types';
import { invokeTolerant } from '../bridge';
import { cmd } from '../commands';

export interface MachineCredentials {
  machineId: string;
  token: string;
}

/** The stored machine token and this machine's identifier, when both exist. */
export async function readMachineCredentials(): Promise<MachineCredentials | null> {
  const token = await invokeTolerant(cmd.read_machine_token);
  if (!token) return null;
  const machineId = await invokeTolerant(cmd.get_machine_id);
  if (!machineId) return null;
  return { machineId, token };
}

let atStartup: Promise<MachineCredentials | null> | null = null;

/**
 * The stored credentials as they were at start-up, read once. Asked for as the app starts,
 * the read runs while the first texts and the session check load, instead of after them on
 * the way to the first screen.
 */
export function startupMachineCredentials(): Promise<MachineCredentials | null> {
  atStartup ??= readMachineCredentials().catch(() => null);
  return atStartup;
}

/** Signs in with the machine token; the server sets the session cookie on success. */
export async function machineSignIn({ machineId, token }: MachineCredentials): Promise<void> {
  await api.post('/api/machine-auth/login', { machine_id: machineId, machine_token: token });
}

/** A machine sign-in error with these words means the token was refused, not that the server is away. */
export function isMachineTokenRefused(message: string): boolean {
  const lower = message.toLowerCase();
  return ['invalid', 'unauthorized', 'credentials'].some((word) => lower.includes(word));
}

/** Registers this machine with the signed-in account and keeps the token it gets. Failures are ignored. */
export async function registerMachine(): Promise<void> {
  try {
    const machineId = await invokeTolerant(cmd.get_machine_id);
    if (!machineId) return;
    const label = (await invokeTolerant(cmd.get_hostname)) ?? 'Machine';
    const { machine_token } = await api.post<MachineRegistration>('/api/user/machines/register', {
      machine_id: machineId,
      label,
    });
    if (machine_token) await invokeTolerant(cmd.write_machine_token, { token: machine_token });
  } catch {
    // the next start will ask for a password instead
  }
}

/** Removes this machine's registration on the server. Failures are ignored. */
export async function unregisterMachine(): Promise<void> {
  try {
    const machineId = await invokeTolerant(cmd.get_machine_id);
    if (machineId) await api.delete('/api/user/machines/current', { machine_id: machineId });
  } catch {
    // the registration stays; the local token is deleted anyway
  }
}
