import { useEffect, useRef } from 'react';
import { registerShortcut } from '../bridge';

/**
 * A system-wide shortcut while the component is mounted; presses closer than `debounceMs`
 * to the last one taken are ignored. `onPress` may change between renders.
 */
export function useShortcut(accelerator: string, debounceMs: number, onPress: () => void) {
  const press = useRef(onPress);
  useEffect(() => {
    press.current = onPress;
  });
  useEffect(() => {
    let last = 0;
    let unregister: (() => void) | null = null;
    let cancelled = false;
    void registerShortcut(accelerator, () => {
      const now = Date.now();
      if (now - last < debounceMs) return;
      last = now;
      press.current();
    }).then((off) => {
      if (cancelled) off();
      else unregister = off;
    });
    return () => {
      cancelled = true;
      unregister?.();
    };
  }, [accelerator, debounceMs]);
}
