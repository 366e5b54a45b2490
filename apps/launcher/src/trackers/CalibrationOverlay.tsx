import { Check } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { useModal } from '../components/useModal';
import { useLive, type LiveFeed } from './liveFeed';
import { CALIBRATION_STEPS, type Calibration } from './useCalibration';
import { CALIBRATION_TARGETS, monitorLabel } from './view';

/** A press of any button of the first connected tracker records the current point. */
function useTrackerPress(feed: LiveFeed, active: boolean, onPress: () => void) {
  const pressed = useLive(feed, (s) => s.trackers.find((t) => t.connected)?.button_pressed === true);
  const was = useRef(pressed);
  const press = useRef(onPress);
  useEffect(() => {
    press.current = onPress;
  });
  useEffect(() => {
    if (active && pressed && !was.current) press.current();
    was.current = pressed;
  }, [pressed, active]);
}

/** The full-screen calibration of each monitor, then the check of the result. */
export function CalibrationOverlay({ feed, calibration }: { feed: LiveFeed; calibration: Calibration }) {
  const { t: tr } = useTranslation();
  const { state } = calibration;
  const box = useRef<HTMLDivElement>(null);
  useModal(state.open, box, { onEscape: calibration.close, onEnter: () => undefined }, false);
  useTrackerPress(feed, state.open && !state.validating && !state.busy, () => void calibration.record());
  if (!state.open) return null;

  const count = state.monitors.length;
  const monitor = state.monitors[state.monitor];
  const last = state.monitor + 1 >= count;
  return createPortal(
    <div ref={box} className="calibration-overlay" role="dialog" aria-modal="true" aria-label={tr('calibration.title')} tabIndex={-1}>
      {count > 1 && monitor && <p className="calibration-monitor">{monitorLabel(monitor, state.monitor, count, tr)}</p>}
      {state.validating ? (
        <div className="calibration-panel">
          <h2>{tr('calibration.saved_title')}</h2>
          <p>{tr('calibration.saved_text')}</p>
          <div className="row">
            <button type="button" className="btn" title={tr('calibration.redo_title')} onClick={() => void calibration.redo()}>
              {tr('calibration.redo')}
            </button>
            {last ? (
              <button type="button" className="btn btn-primary" title={tr('calibration.confirm_title')} onClick={calibration.close}>
                {tr('calibration.confirm')}
              </button>
            ) : (
              <button
                type="button"
                className="btn btn-primary"
                title={tr('calibration.next_title', { number: state.monitor + 2, count })}
                onClick={() => void calibration.validateAndNext()}
              >
                {tr('calibration.confirm_next')}
              </button>
            )}
          </div>
        </div>
      ) : (
        <>
          {CALIBRATION_TARGETS.map((t, i) => {
            const status = i < state.step ? 'done' : i === state.step ? 'active' : 'pending';
            return (
              <span key={t.key} className={`calibration-target ${status}`} style={{ left: `${t.left}%` }} aria-label={tr(`calibration.targets.${t.key}`)}>
                {status === 'done' ? <Check size={20} /> : i + 1}
              </span>
            );
          })}
          <div className="calibration-panel">
            <h2>{tr('calibration.step', { step: state.step + 1, count: CALIBRATION_STEPS })}</h2>
            <p>{tr('calibration.place', { target: tr(`calibration.targets.${CALIBRATION_TARGETS[state.step]!.key}`) })}</p>
            <div className="row">
              <button type="button" className="btn btn-primary" disabled={state.busy} onClick={() => void calibration.record()}>
                {tr(state.step + 1 < CALIBRATION_STEPS ? 'calibration.record' : 'calibration.record_last')}
              </button>
              {count > 1 && (
                <button type="button" className="btn" title={tr('calibration.skip_title')} onClick={calibration.nextMonitor}>
                  {tr(last ? 'calibration.skip_last' : 'calibration.skip')}
                </button>
              )}
              <button type="button" className="btn btn-ghost" title={tr('calibration.cancel_title')} onClick={calibration.close}>
                {tr('calibration.cancel')}
              </button>
            </div>
            <p className="muted">{tr('calibration.button_hint')}</p>
            <p className="muted">{tr('calibration.flat_hint')}</p>
          </div>
        </>
      )}
    </div>,
    document.body,
  );
}
