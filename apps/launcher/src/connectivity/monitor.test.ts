import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OFFLINE_CHECK_MS, ONLINE_CHECK_MS, startConnectivityMonitor } from './monitor';

interface Setup {
  offline: boolean;
  healthy: boolean;
  credentials: boolean;
  signInFails?: boolean;
}

function harness({ offline, healthy, credentials, signInFails = false }: Setup) {
  const world = { offline, healthy };
  const listeners = new Set<() => void>();
  const events = new EventTarget();
  const setOffline = vi.fn((value: boolean) => {
    world.offline = value;
    listeners.forEach((cb) => cb());
  });
  const checkHealth = vi.fn(async () => world.healthy);
  const signIn = vi.fn(async (_: string) => {
    if (signInFails) throw new Error('fetch failed');
    setOffline(false);
  });
  const stop = startConnectivityMonitor({
    isOffline: () => world.offline,
    setOffline,
    subscribeOffline: (cb) => {
      listeners.add(cb);
      return () => listeners.delete(cb);
    },
    checkHealth,
    readCredentials: async () => (credentials ? 'machine-creds' : null),
    signIn,
    events,
  });
  return { world, events, setOffline, checkHealth, signIn, stop };
}

describe('connectivity monitor', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each<[string, Setup, number, boolean, number]>([
    // name, start, elapsed ms, offline afterwards, machine sign-ins
    ['online and healthy stays online', { offline: false, healthy: true, credentials: true }, ONLINE_CHECK_MS, false, 0],
    ['online goes offline at the 60 s check', { offline: false, healthy: false, credentials: true }, ONLINE_CHECK_MS, true, 0],
    ['no check before 60 s while online', { offline: false, healthy: false, credentials: true }, ONLINE_CHECK_MS - 1, false, 0],
    ['offline with a token signs in again at 20 s', { offline: true, healthy: true, credentials: true }, OFFLINE_CHECK_MS, false, 1],
    ['offline without a token clears the flag at 20 s', { offline: true, healthy: true, credentials: false }, OFFLINE_CHECK_MS, false, 0],
    ['offline stays offline while the server is away', { offline: true, healthy: false, credentials: true }, 3 * OFFLINE_CHECK_MS, true, 0],
    ['offline stays offline when the sign-in fails', { offline: true, healthy: true, credentials: true, signInFails: true }, OFFLINE_CHECK_MS, true, 1],
  ])('%s', async (_, setup, elapsed, offlineAfter, signIns) => {
    const h = harness(setup);
    await vi.advanceTimersByTimeAsync(elapsed);
    expect(h.world.offline).toBe(offlineAfter);
    expect(h.signIn).toHaveBeenCalledTimes(signIns);
    h.stop();
  });

  it('checks every 20 s once offline, and every 60 s again once back', async () => {
    const h = harness({ offline: false, healthy: false, credentials: false });
    await vi.advanceTimersByTimeAsync(ONLINE_CHECK_MS);
    expect(h.world.offline).toBe(true);
    expect(h.checkHealth).toHaveBeenCalledTimes(1);
    h.world.healthy = true;
    await vi.advanceTimersByTimeAsync(OFFLINE_CHECK_MS);
    expect(h.world.offline).toBe(false);
    expect(h.checkHealth).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(ONLINE_CHECK_MS - 1);
    expect(h.checkHealth).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.checkHealth).toHaveBeenCalledTimes(3);
    h.stop();
  });

  it('follows the browser: offline at once, reconnect on online', async () => {
    const h = harness({ offline: false, healthy: true, credentials: true });
    h.events.dispatchEvent(new Event('offline'));
    expect(h.world.offline).toBe(true);
    h.events.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.signIn).toHaveBeenCalledTimes(1);
    expect(h.world.offline).toBe(false);
    h.events.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.signIn).toHaveBeenCalledTimes(1);
    h.stop();
  });

  it('runs one reconnect at a time', async () => {
    const h = harness({ offline: true, healthy: true, credentials: true });
    let release!: () => void;
    h.checkHealth.mockImplementationOnce(() => new Promise<boolean>((resolve) => (release = () => resolve(true))));
    h.events.dispatchEvent(new Event('online'));
    h.events.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(h.checkHealth).toHaveBeenCalledTimes(1);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.signIn).toHaveBeenCalledTimes(1);
    h.stop();
  });

  it('does nothing after it is stopped', async () => {
    const h = harness({ offline: false, healthy: false, credentials: true });
    h.stop();
    h.events.dispatchEvent(new Event('offline'));
    await vi.advanceTimersByTimeAsync(5 * ONLINE_CHECK_MS);
    expect(h.checkHealth).not.toHaveBeenCalled();
    expect(h.setOffline).not.toHaveBeenCalled();
  });
});
