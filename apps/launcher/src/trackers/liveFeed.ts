import { useEffect, useLayoutEffect, useReducer, useRef } from 'react';
import { animationFrames, type FrameScheduler } from '../library/progressCoalescer';
import type { LighthouseRecord, TrackerRecord } from './records';

/** What the tracker events last said, as the page draws it. */
export interface LiveState {
  trackers: readonly TrackerRecord[];
  lighthouses: readonly LighthouseRecord[];
  /**
   * The last `trackers_error` text, cleared by the next update. The loop sends it in place of
   * an update (SteamVR stopped or unreadable): nothing shown before it is live any more.
   */
  error: string | null;
  /** True until the first update or error after a (re)subscription. */
  loading: boolean;
}

export const INITIAL_LIVE: LiveState = { trackers: [], lighthouses: [], error: null, loading: true };

/**
 * The tracker loop sends about 60 updates a second. The feed folds every event into one
 * pending state and publishes it at most once per animation frame, so that a burst of
 * events costs one redraw, and only the parts of the page that read a changed slice redraw.
 */
export interface LiveFeed {
  get(): LiveState;
  subscribe(listener: () => void): () => void;
  trackers(list: readonly TrackerRecord[]): void;
  lighthouses(list: readonly LighthouseRecord[]): void;
  error(text: string): void;
  /** Back to loading with no error, before subscribing again. */
  reconnecting(): void;
  dispose(): void;
}

export function createLiveFeed(frames: FrameScheduler = animationFrames): LiveFeed {
  let current = INITIAL_LIVE;
  let pending: LiveState | null = null;
  let frame: number | null = null;
  const listeners = new Set<() => void>();

  const publish = () => {
    frame = null;
    if (!pending) return;
    current = pending;
    pending = null;
    for (const listener of [...listeners]) listener();
  };

  const change = (patch: Partial<LiveState>) => {
    pending = { ...(pending ?? current), ...patch };
    if (frame === null) frame = frames.request(publish);
  };

  return {
    get: () => current,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    trackers: (list) => change({ trackers: list, error: null, loading: false }),
    lighthouses: (list) => change({ lighthouses: list }),
    error: (text) => change({ trackers: [], lighthouses: [], error: text, loading: false }),
    reconnecting: () => change({ error: null, loading: true }),
    dispose() {
      if (frame !== null) frames.cancel(frame);
      frame = null;
      pending = null;
      listeners.clear();
    },
  };
}

/**
 * A slice of the feed: the component redraws when a published state gives a value that
 * `equal` tells apart from the one it last drew.
 */
export function useLive<T>(feed: LiveFeed, select: (state: LiveState) => T, equal: (a: T, b: T) => boolean = Object.is): T {
  const value = select(feed.get());
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const latest = useRef({ value, select, equal });
  useLayoutEffect(() => {
    latest.current = { value, select, equal };
  });
  useEffect(() => {
    const check = () => {
      const { value: drawn, select: pick, equal: same } = latest.current;
      if (!same(drawn, pick(feed.get()))) redraw();
    };
    check();
    return feed.subscribe(check);
  }, [feed]);
  return value;
}
