import { describe, expect, it } from 'vitest';
import { createProgressCoalescer, type FrameScheduler } from './progressCoalescer';

/** Frames that run only when the test says so. */
function manualFrames() {
  const queued = new Map<number, () => void>();
  let next = 1;
  const frames: FrameScheduler = {
    request(cb) {
      queued.set(next, cb);
      return next++;
    },
    cancel(handle) {
      queued.delete(handle);
    },
  };
  const tick = () => {
    const due = [...queued.values()];
    queued.clear();
    due.forEach((cb) => cb());
  };
  return { frames, tick, requested: () => next - 1, pending: () => queued.size };
}

function setup() {
  const f = manualFrames();
  const flushes: Record<string, number>[] = [];
  const coalescer = createProgressCoalescer((latest) => flushes.push(Object.fromEntries(latest)), f.frames);
  return { ...f, flushes, coalescer };
}

describe('progress coalescing', () => {
  it('draws the latest value of each game once per frame, however many events arrived', () => {
    const { coalescer, tick, flushes, requested } = setup();
    for (let i = 0; i <= 5000; i++) coalescer.push('neon-rally', Math.floor(i / 50));
    coalescer.push('orbit-painter', 7);
    expect(requested()).toBe(1);
    expect(flushes).toEqual([]);
    tick();
    expect(flushes).toEqual([{ 'neon-rally': 100, 'orbit-painter': 7 }]);

    coalescer.push('neon-rally', 3);
    tick();
    expect(flushes).toEqual([{ 'neon-rally': 100, 'orbit-painter': 7 }, { 'neon-rally': 3 }]);
    expect(requested()).toBe(2);
  });

  it('asks for no frame while nothing arrives', () => {
    const { tick, flushes, requested } = setup();
    tick();
    expect(requested()).toBe(0);
    expect(flushes).toEqual([]);
  });

  it('drops a discarded value so that a later state is not overwritten', () => {
    const { coalescer, tick, flushes } = setup();
    coalescer.push('neon-rally', 99);
    coalescer.push('castle-escape', 40);
    coalescer.discard('neon-rally');
    tick();
    expect(flushes).toEqual([{ 'castle-escape': 40 }]);
  });

  it('cancels its frame when disposed', () => {
    const { coalescer, tick, flushes, pending } = setup();
    coalescer.push('neon-rally', 10);
    coalescer.dispose();
    expect(pending()).toBe(0);
    tick();
    expect(flushes).toEqual([]);
  });
});
