/**
 * Download progress arrives once per received chunk: thousands of events a
 * second on a fast link. The coalescer keeps only the latest percentage per
 * game and hands them over at most once per frame.
 */
export interface ProgressCoalescer {
  push(gameId: string, percent: number): void;
  /** Forgets a pending value, so that a later state (installing, error) is not overwritten by it. */
  discard(gameId: string): void;
  dispose(): void;
}

export interface FrameScheduler {
  request(cb: () => void): number;
  cancel(handle: number): void;
}

export const animationFrames: FrameScheduler = {
  request: (cb) => requestAnimationFrame(cb),
  cancel: (handle) => cancelAnimationFrame(handle),
};

export function createProgressCoalescer(
  flush: (latest: ReadonlyMap<string, number>) => void,
  frames: FrameScheduler = animationFrames,
): ProgressCoalescer {
  let pending = new Map<string, number>();
  let frame: number | null = null;

  const run = () => {
    frame = null;
    if (pending.size === 0) return;
    const batch = pending;
    pending = new Map();
    flush(batch);
  };

  return {
    push(gameId, percent) {
      pending.set(gameId, percent);
      if (frame === null) frame = frames.request(run);
    },
    discard(gameId) {
      pending.delete(gameId);
    },
    dispose() {
      if (frame !== null) frames.cancel(frame);
      frame = null;
      pending.clear();
    },
  };
}
