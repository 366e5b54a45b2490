import { useEffect, useRef } from 'react';
import { registerShortcut } from '../bridge';
import type { LiveFeed } from './liveFeed';
import type { MouseControl } from './useMouseControl';

const DEBOUNCE_MS = 500;

/** Ctrl+Shift+M turns the tracker mouse on or off with the first connected tracker. */
export function useMouseShortcut(feed: LiveFeed, mouse: MouseControl) {
  const latest = useRef(mouse);
  useEffect(() => {
    latest.current = mouse;
  });
  useEffect(() => {
    let last = 0;
    let unregister: (() => void) | null = null;
    let cancelled = false;
    void registerShortcut('CmdOrCtrl+Shift+M', () => {
      const now = Date.now();
      if (now - last < DEBOUNCE_MS) return;
      last = now;
      const first = feed.get().trackers.find((t) => t.connected);
      if (!first) return;
      const { state, setActive } = latest.current;
      void setActive(!state.active, first.index);
    }).then((off) => {
      if (cancelled) off();
      else unregister = off;
    });
    return () => {
      cancelled = true;
      unregister?.();
    };
  }, [feed]);
}
