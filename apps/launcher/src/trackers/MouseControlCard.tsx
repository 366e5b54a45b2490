import { MousePointer2 } from 'lucide-react';
import type { ClickInput } from '../commands';
import { useLive, type LiveFeed } from './liveFeed';
import type { MouseControl } from './useMouseControl';
import { CLICK_INPUTS, clickInputHeld, tipOffsetText } from './view';

interface Shown {
  index: number;
  serial: string;
  role: string;
  held: boolean;
}

const sameShown = (a: readonly Shown[], b: readonly Shown[]) =>
  a.length === b.length && a.every((x, i) => x.index === b[i]!.index && x.serial === b[i]!.serial && x.role === b[i]!.role && x.held === b[i]!.held);

const NUDGES = [
  { axis: 0, labels: ['Gauche', 'Droite'] },
  { axis: 1, labels: ['Avant', 'Arrière'] },
  { axis: 2, labels: ['Bas', 'Haut'] },
] as const;

const STEP_M = 0.01;

/** The tracker mouse: on or off, which tracker drives it, its click button and the pointer's tip. */
export function MouseControlCard({ feed, mouse }: { feed: LiveFeed; mouse: MouseControl }) {
  const { state } = mouse;
  const trackers = useLive(
    feed,
    (s) =>
      s.trackers
        .filter((t) => t.connected)
        .map((t) => ({ index: t.index, serial: t.serial, role: t.role, held: clickInputHeld(t, state.click_input) })),
    sameShown,
  );
  const shown = trackers.find((t) => t.index === state.tracker_index) ?? trackers[0] ?? null;
  const text = !state.calibrated
    ? "Calibrez l'écran d'abord pour activer le contrôle du curseur."
    : state.active
      ? 'Le tracker contrôle le curseur en temps réel.'
      : 'Prêt. Active pour piloter le curseur.';

  const nudge = (axis: number, sign: number) => {
    const delta = [0, 0, 0];
    delta[axis] = sign * STEP_M;
    void mouse.nudge(delta[0]!, delta[1]!, delta[2]!);
  };

  return (
    <section className="card trackers-card" aria-label="Contrôle souris">
      <div className="trackers-card-head">
        <h2>
          <MousePointer2 size={16} /> Contrôle souris
        </h2>
        <span className={`badge ${state.active ? 'badge-current' : 'badge-off'}`}>{state.active ? 'Actif' : 'Inactif'}</span>
      </div>
      <p className="muted">{text}</p>
      <div className="row mouse-controls">
        <button
          type="button"
          className="btn btn-primary"
          disabled={!state.calibrated || !shown}
          onClick={() => shown && void mouse.setActive(!state.active, shown.index)}
        >
          {state.active ? 'Désactiver' : 'Activer'}
        </button>
        <label className="field-inline">
          Tracker actif
          <select
            className="select"
            value={shown?.index ?? ''}
            disabled={!shown}
            onChange={(e) => void mouse.setActive(state.active, Number(e.target.value))}
          >
            {trackers.length === 0 && <option value="">Aucun tracker</option>}
            {trackers.map((t) => (
              <option key={t.index} value={t.index}>
                {t.role ? `${t.serial} — ${t.role}` : t.serial}
              </option>
            ))}
          </select>
        </label>
        <label className="field-inline">
          Clic via
          {state.active && shown?.held && <span className="held-dot" aria-label="appuyé" />}
          <select className="select" value={state.click_input} onChange={(e) => void mouse.setClickInput(e.target.value as ClickInput)}>
            {CLICK_INPUTS.map((c) => (
              <option key={c.value} value={c.value}>
                {c.label}
              </option>
            ))}
          </select>
        </label>
      </div>
      {state.calibrated && (
        <div className="mouse-tuning">
          <div className="row">
            <span>Montage du tracker</span>
            <div className="segmented">
              <button type="button" aria-pressed={state.preset === 'simple'} onClick={() => void mouse.setPreset('simple')}>
                Tracker simple
              </button>
              <button type="button" aria-pressed={state.preset === 'spray'} onClick={() => void mouse.setPreset('spray')}>
                Bombe de peinture
              </button>
            </div>
          </div>
          <div className="row">
            <span>Réglage fin de la pointe</span>
            <strong data-testid="tip-offset">{tipOffsetText(state.tip_offset)}</strong>
          </div>
          <div className="row">
            {NUDGES.map(({ axis, labels }) => (
              <span key={axis} className="nudge-pair">
                <button type="button" className="btn btn-small" onClick={() => nudge(axis, -1)}>
                  {labels[0]}
                </button>
                <button type="button" className="btn btn-small" onClick={() => nudge(axis, 1)}>
                  {labels[1]}
                </button>
              </span>
            ))}
          </div>
          <div className="row">
            <span>Axe de pointage : {state.pointer_axis_label}</span>
            <button type="button" className="btn btn-small" onClick={() => void mouse.cycleAxis()}>
              Changer d'axe
            </button>
          </div>
          <p className="muted">Vise avec le côté du port USB-C. Si le curseur ne suit pas, change d'axe.</p>
        </div>
      )}
      <p className="muted shortcut-hint">
        Raccourci global : <kbd>Ctrl+Shift+M</kbd> activer/désactiver
      </p>
    </section>
  );
}
