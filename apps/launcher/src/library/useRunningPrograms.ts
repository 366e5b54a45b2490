import { useCallback, useEffect, useRef, useState } from 'react';
import { invokeTolerant } from '../bridge';
import { cmd } from '../commands';

/** How often the back end is asked which of the programs it started still run. */
export const RUNNING_POLL_MS = 2000;

const NONE: ReadonlySet<string> = new Set();

/**
 * The executable paths of the programs the launcher started that still run, as the
 * back end knows them: asked when the page shows, every RUNNING_POLL_MS, and at once
 * through `check` after a launch.
 */
export function useRunningPrograms() {
  const [running, setRunning] = useState<ReadonlySet<string>>(NONE);
  const mounted = useRef(true);

  const check = useCallback(async () => {
    const paths = await invokeTolerant(cmd.running_programs);
    if (!mounted.current) return;
    setRunning((prev) => (sameMembers(prev, paths ?? []) ? prev : new Set(paths ?? [])));
  }, []);

  useEffect(() => {
    mounted.current = true;
    void check();
    const timer = setInterval(() => void check(), RUNNING_POLL_MS);
    return () => {
      mounted.current = false;
      clearInterval(timer);
    };
  }, [check]);

  return { running, check };
}

function sameMembers(set: ReadonlySet<string>, list: readonly string[]): boolean {
  return set.size === new Set(list).size && list.every((p) => set.has(p));
}
