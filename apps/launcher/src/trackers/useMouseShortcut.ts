import { useShortcut } from '../components/useShortcut';
import type { LiveFeed } from './liveFeed';
import type { MouseControl } from './useMouseControl';

const DEBOUNCE_MS = 500;

/** Ctrl+Shift+M turns the tracker mouse on or off with the first connected tracker. */
export function useMouseShortcut(feed: LiveFeed, mouse: MouseControl) {
  useShortcut('CmdOrCtrl+Shift+M', DEBOUNCE_MS, () => {
    const first = feed.get().trackers.find((t) => t.connected);
    if (first) void mouse.setActive(!mouse.state.active, first.index);
  });
}
