import { invoke } from '../bridge';
import { cmd } from '../commands';
import { requireOperator } from '../kioskLock/operatorGate';
import { useSessionStore } from '../stores/sessionStore';

/**
 * Puts the main window in or out of kiosk mode, then records it in the store (which
 * hides the frame and arms Ctrl+Shift+K). A refusal leaves both as they were. Leaving
 * it asks for the operator PIN when one is set.
 */
export async function switchKioskMode(enabled: boolean): Promise<void> {
  if (!enabled && !(await requireOperator())) return;
  try {
    await invoke(cmd.apply_kiosk_mode, { enabled });
  } catch {
    return;
  }
  useSessionStore.getState().setIsKioskMode(enabled);
}
