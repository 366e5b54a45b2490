import { Check, Loader2, Play } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { StartupStep } from './useSteamVr';
import { STARTUP_STEPS, startupStepIndex, startupTone } from './view';

function StepMessage({ step }: { step: StartupStep }) {
  if (!step.message) return null;
  return <p className={`startup-message ${startupTone(step.status)}`}>{step.message}</p>;
}

/** SteamVR is not running: what to do, the start button and the last failure. */
export function NotRunningPanel({ step, onStart }: { step: StartupStep; onStart(): void }) {
  const { t } = useTranslation();
  return (
    <section className="card trackers-panel" data-testid="steamvr-not-running">
      <h2>{t('trackers.steamvr_needs_start')}</h2>
      <p className="muted">{t('trackers.start_steamvr_hint')}</p>
      <button type="button" className="btn btn-primary" onClick={onStart}>
        <Play size={16} /> {t('trackers.start_steamvr')}
      </button>
      {step.status === 'error' && <StepMessage step={step} />}
    </section>
  );
}

/** SteamVR is starting: the four steps, the current one taken from the last event. */
export function StartingPanel({ step }: { step: StartupStep }) {
  const { t } = useTranslation();
  const at = startupStepIndex(step.status);
  const finished = step.status === 'ready' || step.status === 'already_running';
  return (
    <section className="card trackers-panel" data-testid="steamvr-starting">
      <h2>{t('trackers.steamvr_starting_desc')}</h2>
      <ol className="startup-steps">
        {STARTUP_STEPS.map((s, i) => {
          const state = i < at || (finished && i === at) ? 'done' : i === at ? 'current' : 'pending';
          return (
            <li key={s.key} className={`startup-step ${state}`} aria-current={state === 'current' ? 'step' : undefined}>
              <span className="startup-step-mark">
                {state === 'done' ? <Check size={14} /> : state === 'current' ? <Loader2 size={14} className="spin" /> : i + 1}
              </span>
              {t(`trackers.steps.${s.key}`)}
            </li>
          );
        })}
      </ol>
      <StepMessage step={step} />
    </section>
  );
}
