import { useEffect, useEffectEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { desktopWindow, invokeTolerant, isInLauncher, registerShortcut } from '../bridge';
import { cmd } from '../commands';
import { switchKioskMode } from '../session/kiosk';
import { useSessionStore } from '../stores/sessionStore';

const LEAVE_KIOSK_SHORTCUT = 'Ctrl+Shift+K';

/** Kiosk mode on the UI side: applied at start when its option is on, left with Ctrl+Shift+K. */
export function KioskController() {
  const navigate = useNavigate();
  const kiosk = useSessionStore((s) => s.isKioskMode);
  const showLibrary = useEffectEvent(() => navigate('/', { replace: true }));

  // The option is read once, when the page starts.
  useEffect(() => {
    if (!isInLauncher()) return;
    let cancelled = false;
    void (async () => {
      const onStartup = await invokeTolerant(cmd.get_kiosk_on_startup);
      if (cancelled) return;
      const store = useSessionStore.getState();
      store.setKioskOnStartup(onStartup === true);
      if (onStartup !== true) return;
      await invokeTolerant(cmd.apply_kiosk_mode, { enabled: true });
      if (cancelled) return;
      store.setIsKioskMode(true);
      showLibrary();
    })();
    return () => {
      cancelled = true;
    };
  }, []);

  useEffect(() => {
    if (!kiosk) return;
    let unregister: (() => void) | null = null;
    let cancelled = false;
    void registerShortcut(LEAVE_KIOSK_SHORTCUT, () => void switchKioskMode(false)).then((off) => {
      if (cancelled) off();
      else unregister = off;
    });

    const keepOnTop = () => void invokeTolerant(cmd.set_always_on_top, { enabled: true });
    const win = desktopWindow();
    const offFocus = win
      ? win.onFocusChanged((focused) => {
          if (focused) keepOnTop();
        })
      : (window.addEventListener('focus', keepOnTop), () => window.removeEventListener('focus', keepOnTop));

    return () => {
      cancelled = true;
      unregister?.();
      offFocus();
    };
  }, [kiosk]);

  return null;
}
