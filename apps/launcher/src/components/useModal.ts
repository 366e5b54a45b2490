import { useEffect, useEffectEvent, type RefObject } from 'react';

const FOCUSABLE = 'button:not(:disabled), [href], input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

let openModals = 0;

/** The page behind every open modal: neither focus nor pointer reaches it. */
function setPageInert(inert: boolean) {
  const root = document.getElementById('root');
  if (!root) return;
  if (inert) root.setAttribute('inert', '');
  else root.removeAttribute('inert');
}

/** A control that Enter itself activates: a button or a link. */
function isActivatable(element: Element | null): boolean {
  return element instanceof HTMLButtonElement || element instanceof HTMLAnchorElement || element?.getAttribute('role') === 'button';
}

/** A field whose Enter submits, as in a form: a one-line text input. */
function entersForDialog(element: Element | null): boolean {
  return element instanceof HTMLInputElement && !['button', 'submit', 'reset', 'checkbox', 'radio', 'file'].includes(element.type);
}

interface ModalKeys {
  onEscape(): void;
  onEnter(): void;
}

/**
 * Makes the element a modal while `open`: the focus moves into it (to `initial` when given),
 * Tab and Shift+Tab cycle inside it, no key reaches the page behind, and the focus goes back
 * where it was on close. Escape calls its handler, and so does Enter in a text field, unless
 * `busy`; Enter on a button or link activates that control and nothing else.
 */
export function useModal(open: boolean, dialog: RefObject<HTMLElement | null>, keys: ModalKeys, busy: boolean, initial?: RefObject<HTMLElement | null>) {
  const onKey = useEffectEvent((e: KeyboardEvent) => {
    const box = dialog.current;
    if (!box) return;
    // Captured before any handler of the page, which never sees the key.
    e.stopPropagation();
    if (e.key === 'Tab') {
      const items = [...box.querySelectorAll<HTMLElement>(FOCUSABLE)];
      e.preventDefault();
      if (items.length === 0) return;
      const at = items.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : at === -1 || at === items.length - 1 ? 0 : at + 1;
      items[next]?.focus();
      return;
    }
    if (e.key !== 'Escape' && e.key !== 'Enter') return;
    // Enter activates the focused button or link as it would anywhere (Cancel cancels):
    // only from a text field does it answer for the dialog's own confirm.
    if (e.key === 'Enter' && !entersForDialog(document.activeElement)) {
      if (!isActivatable(document.activeElement)) e.preventDefault();
      return;
    }
    e.preventDefault();
    if (busy) return;
    if (e.key === 'Escape') keys.onEscape();
    else keys.onEnter();
  });

  useEffect(() => {
    if (!open) return;
    const previous = document.activeElement as HTMLElement | null;
    openModals += 1;
    setPageInert(true);
    const focusInside = () => {
      const box = dialog.current;
      if (!box) return;
      (initial?.current ?? box.querySelector<HTMLElement>(FOCUSABLE) ?? box).focus();
    };
    const frame = requestAnimationFrame(focusInside);
    const keydown = (e: KeyboardEvent) => onKey(e);
    window.addEventListener('keydown', keydown, true);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('keydown', keydown, true);
      openModals -= 1;
      if (openModals === 0) setPageInert(false);
      if (previous?.isConnected) previous.focus();
    };
  }, [open, dialog, initial]);
}
