import { useCallback, useEffect, useMemo, useState } from 'react';
import { invokeTolerant, listen } from '../bridge';
import { cmd, ev } from '../commands';
import { createLiveFeed } from './liveFeed';

/**
 * The tracker events, folded into a live feed. `resubscribe` listens again and restarts the
 * stream: after SteamVR has started, and after "Réessayer" (which first drops the old
 * connection).
 */
export function useTrackerFeed() {
  const feed = useMemo(() => createLiveFeed(), []);
  const [generation, setGeneration] = useState(0);

  useEffect(() => () => feed.dispose(), [feed]);

  useEffect(() => {
    const offs = [
      listen(ev.trackers_update, ({ payload }) => {
        if (Array.isArray(payload)) feed.trackers(payload);
      }),
      listen(ev.lighthouses_update, ({ payload }) => {
        if (Array.isArray(payload)) feed.lighthouses(payload);
      }),
      listen(ev.trackers_error, ({ payload }) => feed.error(String(payload))),
    ];
    void invokeTolerant(cmd.start_tracker_stream);
    // The loop sends base stations only when they change or every few seconds: ask once, so
    // that they show at once.
    void invokeTolerant(cmd.list_lighthouses).then((list) => {
      if (Array.isArray(list)) feed.lighthouses(list);
    });
    return () => {
      for (const off of offs) off();
    };
  }, [feed, generation]);

  const resubscribe = useCallback(() => setGeneration((g) => g + 1), []);

  const retry = useCallback(async () => {
    feed.reconnecting();
    await invokeTolerant(cmd.shutdown_vr);
    resubscribe();
  }, [feed, resubscribe]);

  return { feed, resubscribe, retry };
}

