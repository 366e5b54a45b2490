import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText, invoke, invokeTolerant, listen } from '../bridge';
import i18n from '../i18n';
import { cmd, ev, type SteamVrStartup } from '../commands';
import type { SteamVrStatus } from './view';

const RUNNING_POLL_MS = 3000;
/** How long the last step stays shown once SteamVR is up. */
const READY_SHOWN_MS = 2000;

export interface StartupStep {
  status: SteamVrStartup['status'] | '';
  message: string;
}

const NO_STEP: StartupStep = { status: '', message: '' };

/**
 * SteamVR's state as the page shows it, and its start and restart. `onReady` runs once a
 * start has finished and its last step has been shown.
 */
export function useSteamVr(onReady: () => void) {
  const [status, setStatus] = useState<SteamVrStatus>('unknown');
  const [step, setStep] = useState<StartupStep>(NO_STEP);
  // While a start runs, vrserver is not up yet: a poll saying so must not bring the start
  // button back over the steps.
  const starting = useRef(false);
  const ready = useRef(onReady);
  useEffect(() => {
    ready.current = onReady;
  });

  useEffect(() => {
    let readyTimer: ReturnType<typeof setTimeout> | undefined;
    const off = listen(ev.steamvr_startup, ({ payload }) => {
      setStep({ status: payload.status, message: payload.message });
      if (payload.status === 'ready' || payload.status === 'already_running') {
        starting.current = false;
        setStatus('running');
        clearTimeout(readyTimer);
        readyTimer = setTimeout(() => {
          setStep(NO_STEP);
          ready.current();
        }, READY_SHOWN_MS);
      } else if (payload.status === 'error') {
        starting.current = false;
        setStatus('not_running');
      }
    });
    return () => {
      off();
      clearTimeout(readyTimer);
    };
  }, []);

  useEffect(() => {
    let alive = true;
    const poll = async () => {
      const running = await invokeTolerant(cmd.check_steamvr_running);
      if (!alive) return;
      if (running === true) setStatus('running');
      else if (!starting.current) setStatus('not_running');
    };
    void poll();
    const timer = setInterval(() => void poll(), RUNNING_POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, []);

  const start = useCallback(() => {
    starting.current = true;
    setStatus('starting');
    setStep({ status: 'checking', message: i18n.t('trackers.checking_steamvr') });
    // The outcome arrives through the start-up events.
    void invoke(cmd.start_steamvr)
      .catch(() => undefined)
      .finally(() => {
        starting.current = false;
      });
  }, []);

  const restart = useCallback(() => {
    invoke(cmd.restart_steamvr).catch((e: unknown) => window.alert(i18n.t('trackers.error_prefix') + errorText(e)));
  }, []);

  return { status, step, start, restart };
}
