import { useCallback, useEffect, useState } from 'react';
import { invoke } from '../bridge';
import { requireOperator } from '../kioskLock/operatorGate';
import { STARTUP_OPTIONS, type StartupOption } from './startupOptions';

type Values = Record<string, boolean>;

const initialValues = (): Values => Object.fromEntries(STARTUP_OPTIONS.map((o) => [o.id, o.initial]));

/**
 * The start-up switches as the back end stores them: each is read on open, in parallel,
 * and moves only once its setter has succeeded. In kiosk mode a change asks for the operator
 * PIN first.
 */
export function useStartupOptions() {
  const [values, setValues] = useState<Values>(initialValues);

  useEffect(() => {
    let live = true;
    for (const option of STARTUP_OPTIONS) {
      invoke(option.get).then(
        (value) => {
          if (live) setValues((v) => ({ ...v, [option.id]: value === true }));
        },
        () => undefined,
      );
    }
    return () => {
      live = false;
    };
  }, []);

  const set = useCallback(async (option: StartupOption, enabled: boolean) => {
    if (!(await requireOperator())) return;
    try {
      await invoke(option.set, { enabled });
    } catch {
      return;
    }
    option.afterSet?.(enabled);
    setValues((v) => ({ ...v, [option.id]: enabled }));
  }, []);

  return { values, set };
}
