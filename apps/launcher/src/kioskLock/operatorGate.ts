import { create } from 'zustand';
import { errorText, invoke, invokeTolerant } from '../bridge';
import { cmd } from '../commands';
import { useSessionStore } from '../stores/sessionStore';

interface GateState {
  /** The PIN prompt is shown. */
  open: boolean;
  /** The PIN is being checked. */
  checking: boolean;
  /** Why the last PIN was refused: `wrong`, or the back end's text. */
  error: 'wrong' | string | null;
}

/** The PIN prompt's state, drawn by OperatorPinDialog. */
export const useOperatorGate = create<GateState>(() => ({ open: false, checking: false, error: null }));

let pending: Promise<boolean> | null = null;
let settle: ((allowed: boolean) => void) | null = null;

function finish(allowed: boolean) {
  useOperatorGate.setState({ open: false, checking: false, error: null });
  const resolve = settle;
  pending = null;
  settle = null;
  resolve?.(allowed);
}

/**
 * Whether an operator allows what a guest must not do in kiosk mode (leaving it, opening a
 * page other than the Library, uninstalling, changing versions or settings, editing the
 * organization, signing out): at once outside kiosk mode or when the back end says that no
 * PIN is set, else once the PIN prompt is answered with the right PIN. A back end that
 * cannot say is asked for the PIN all the same. Asks made while the prompt is up share its
 * answer.
 */
export async function requireOperator(): Promise<boolean> {
  if (!useSessionStore.getState().isKioskMode) return true;
  if (pending) return pending;
  const hasPin = await invokeTolerant(cmd.has_operator_pin);
  if (hasPin === false) return true;
  if (pending) return pending;
  pending = new Promise<boolean>((resolve) => {
    settle = resolve;
  });
  useOperatorGate.setState({ open: true, checking: false, error: null });
  return pending;
}

export async function submitOperatorPin(pin: string): Promise<void> {
  if (useOperatorGate.getState().checking) return;
  useOperatorGate.setState({ checking: true, error: null });
  try {
    if (await invoke(cmd.verify_operator_pin, { pin })) finish(true);
    else useOperatorGate.setState({ checking: false, error: 'wrong' });
  } catch (e) {
    useOperatorGate.setState({ checking: false, error: errorText(e) });
  }
}

export function cancelOperatorPin(): void {
  finish(false);
}
