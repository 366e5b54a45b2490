import { describe, expect, it } from 'vitest';
import type { FrameScheduler } from '../library/progressCoalescer';
import { createLiveFeed } from './liveFeed';
import { trackerRecord } from './testRecords';

function manualFrames() {
  const queue = new Map<number, () => void>();
  let next = 1;
  const frames: FrameScheduler = {
    request: (cb) => {
      queue.set(next, cb);
      return next++;
    },
    cancel: (handle) => {
      queue.delete(handle);
    },
  };
  const run = () => {
    const due = [...queue.values()];
    queue.clear();
    for (const cb of due) cb();
  };
  return { frames, run, pending: () => queue.size };
}

describe('live tracker feed', () => {
  it('publishes a burst of updates once, with the latest list', () => {
    const { frames, run, pending } = manualFrames();
    const feed = createLiveFeed(frames);
    let published = 0;
    feed.subscribe(() => published++);
    for (let i = 0; i < 60; i++) feed.trackers([trackerRecord({ x: i })]);
    expect(pending()).toBe(1);
    expect(published).toBe(0);
    run();
    expect(published).toBe(1);
    expect(feed.get().trackers[0]!.x).toBe(59);
    run();
    expect(published).toBe(1);
  });

  it.each<[string, (feed: ReturnType<typeof createLiveFeed>) => void, { error: string | null; loading: boolean }]>([
    ['an update ends loading', (f) => f.trackers([]), { error: null, loading: false }],
    ['an error ends loading', (f) => f.error('SteamVR s’est fermé'), { error: 'SteamVR s’est fermé', loading: false }],
    ['an update after an error clears it', (f) => (f.error('x'), f.trackers([])), { error: null, loading: false }],
    ['an error after an update stays', (f) => (f.trackers([]), f.error('x')), { error: 'x', loading: false }],
    ['reconnecting loads again', (f) => (f.error('x'), f.reconnecting()), { error: null, loading: true }],
    ['base stations leave loading alone', (f) => f.lighthouses([]), { error: null, loading: true }],
  ])('%s, within one frame', (_, events, expected) => {
    const { frames, run } = manualFrames();
    const feed = createLiveFeed(frames);
    events(feed);
    run();
    const { error, loading } = feed.get();
    expect({ error, loading }).toEqual(expected);
  });

  it('drops the trackers and base stations on an error: the loop can no longer read them', () => {
    const { frames, run } = manualFrames();
    const feed = createLiveFeed(frames);
    feed.trackers([trackerRecord()]);
    feed.lighthouses([{ index: 0, serial: 'LHB-1', model: 'Valve SR Imp', connected: true, valid: true }]);
    run();
    feed.error("SteamVR n'est pas démarré");
    run();
    expect(feed.get()).toMatchObject({ trackers: [], lighthouses: [] });
  });

  it('publishes nothing once disposed', () => {
    const { frames, run, pending } = manualFrames();
    const feed = createLiveFeed(frames);
    let published = 0;
    feed.subscribe(() => published++);
    feed.trackers([trackerRecord()]);
    feed.dispose();
    expect(pending()).toBe(0);
    run();
    expect(published).toBe(0);
  });
});
