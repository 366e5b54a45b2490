import { Check } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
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
  const { state } = calibration;
  const box = useRef<HTMLDivElement>(null);
  useModal(state.open, box, { onEscape: calibration.close, onEnter: () => undefined }, false);
  useTrackerPress(feed, state.open && !state.validating && !state.busy, () => void calibration.record());
  if (!state.open) return null;

  const count = state.monitors.length;
  const monitor = state.monitors[state.monitor];
  const last = state.monitor + 1 >= count;
  return createPortal(
    <div ref={box} className="calibration-overlay" role="dialog" aria-modal="true" aria-label="Calibration de l'écran" tabIndex={-1}>
      {count > 1 && monitor && <p className="calibration-monitor">{monitorLabel(monitor, state.monitor, count)}</p>}
      {state.validating ? (
        <div className="calibration-panel">
          <h2>Calibration enregistrée — testez-la maintenant</h2>
          <p>Le contrôle souris est actif. Cliquez sur Valider avec le tracker pour confirmer.</p>
          <div className="row">
            <button type="button" className="btn" title="Si le pointeur ne suit pas bien votre tracker" onClick={() => void calibration.redo()}>
              Refaire la calibration
            </button>
            {last ? (
              <button type="button" className="btn btn-primary" title="Le contrôle souris reste actif" onClick={calibration.close}>
                Valider la calibration
              </button>
            ) : (
              <button
                type="button"
                className="btn btn-primary"
                title={`Écran suivant (${state.monitor + 2}/${count})`}
                onClick={() => void calibration.validateAndNext()}
              >
                Valider et passer à l'écran suivant
              </button>
            )}
          </div>
        </div>
      ) : (
        <>
          {CALIBRATION_TARGETS.map((t, i) => {
            const status = i < state.step ? 'done' : i === state.step ? 'active' : 'pending';
            return (
              <span key={t.label} className={`calibration-target ${status}`} style={{ left: `${t.left}%` }} aria-label={t.label}>
                {status === 'done' ? <Check size={20} /> : i + 1}
              </span>
            );
          })}
          <div className="calibration-panel">
            <h2>
              Calibration de l'écran — Étape {state.step + 1}/{CALIBRATION_STEPS}
            </h2>
            <p>{CALIBRATION_TARGETS[state.step]!.label} · Posez le tracker face contre l'écran sur le centre de la cible</p>
            <div className="row">
              <button type="button" className="btn btn-primary" disabled={state.busy} onClick={() => void calibration.record()}>
                {state.step + 1 < CALIBRATION_STEPS ? 'Enregistrer ce point et passer au suivant' : 'Enregistrer et terminer'}
              </button>
              {count > 1 && (
                <button type="button" className="btn" title="Ne pas calibrer cet écran" onClick={calibration.nextMonitor}>
                  {last ? 'Passer (terminer)' : 'Passer cet écran'}
                </button>
              )}
              <button type="button" className="btn btn-ghost" title="Annuler (Échap)" onClick={calibration.close}>
                Annuler
              </button>
            </div>
            <p className="muted">Vous pouvez aussi appuyer sur n'importe quel bouton du tracker pour enregistrer.</p>
            <p className="muted">
              Posez l'un des côtés plats du tracker bien à plat contre l'écran — l'orientation peu importe tant qu'elle reste identique pour les 3
              points.
            </p>
          </div>
        </>
      )}
    </div>,
    document.body,
  );
}
