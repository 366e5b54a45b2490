import { MousePointer2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { ClickInput, TrackerRoleOption } from '../commands';
import { useLive, type LiveFeed } from './liveFeed';
import type { MouseControl } from './useMouseControl';
import { CLICK_INPUTS, clickInputHeld, roleLabel, tipOffsetText } from './view';

interface Shown {
  index: number;
  serial: string;
  role: string;
  held: boolean;
}

const sameShown = (a: readonly Shown[], b: readonly Shown[]) =>
  a.length === b.length && a.every((x, i) => x.index === b[i]!.index && x.serial === b[i]!.serial && x.role === b[i]!.role && x.held === b[i]!.held);

const NUDGES = [
  { axis: 0, labels: ['left', 'right'] },
  { axis: 1, labels: ['forward', 'back'] },
  { axis: 2, labels: ['down', 'up'] },
] as const;

const STEP_M = 0.01;

interface Props {
  feed: LiveFeed;
  mouse: MouseControl;
  /** The roles SteamVR offers, which name a tracker's role in the choice of tracker. */
  roles: readonly TrackerRoleOption[];
}

/** The tracker mouse: on or off, which tracker drives it, its click button and the pointer's tip. */
export function MouseControlCard({ feed, mouse, roles }: Props) {
  const { t: tr } = useTranslation();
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
  const text = tr(!state.calibrated ? 'tracker_mouse.calibrate_first' : state.active ? 'tracker_mouse.controlling' : 'tracker_mouse.ready');
  const trackerName = (t: Shown) => {
    if (!t.role) return t.serial;
    return `${t.serial} — ${roleLabel(t.role, tr, roles.find((r) => r.key === t.role)?.label)}`;
  };

  const nudge = (axis: number, sign: number) => {
    const delta = [0, 0, 0];
    delta[axis] = sign * STEP_M;
    void mouse.nudge(delta[0]!, delta[1]!, delta[2]!);
  };

  return (
    <section className="card trackers-card" aria-label={tr('tracker_mouse.title')}>
      <div className="trackers-card-head">
        <h2>
          <MousePointer2 size={16} /> {tr('tracker_mouse.title')}
        </h2>
        <span className={`badge ${state.active ? 'badge-current' : 'badge-off'}`}>{tr(state.active ? 'tracker_mouse.active' : 'tracker_mouse.inactive')}</span>
      </div>
      <p className="muted">{text}</p>
      <div className="row mouse-controls">
        <button
          type="button"
          className="btn btn-primary"
          disabled={!state.calibrated || !shown}
          onClick={() => shown && void mouse.setActive(!state.active, shown.index)}
        >
          {tr(state.active ? 'tracker_mouse.deactivate' : 'tracker_mouse.activate')}
        </button>
        <label className="field-inline">
          {tr('tracker_mouse.tracker')}
          <select
            className="select"
            value={shown?.index ?? ''}
            disabled={!shown}
            onChange={(e) => void mouse.setActive(state.active, Number(e.target.value))}
          >
            {trackers.length === 0 && <option value="">{tr('tracker_mouse.no_tracker')}</option>}
            {trackers.map((t) => (
              <option key={t.index} value={t.index}>
                {trackerName(t)}
              </option>
            ))}
          </select>
        </label>
        <label className="field-inline">
          {tr('tracker_mouse.click_via')}
          {state.active && shown?.held && <span className="held-dot" aria-label={tr('tracker_mouse.held')} />}
          <select className="select" value={state.click_input} onChange={(e) => void mouse.setClickInput(e.target.value as ClickInput)}>
            {CLICK_INPUTS.map((c) => (
              <option key={c} value={c}>
                {tr(`trackers.chips.${c}`)}
              </option>
            ))}
          </select>
        </label>
      </div>
      {state.calibrated && (
        <div className="mouse-tuning">
          <div className="row">
            <span>{tr('tracker_mouse.mounting')}</span>
            <div className="segmented">
              <button type="button" aria-pressed={state.preset === 'simple'} onClick={() => void mouse.setPreset('simple')}>
                {tr('tracker_mouse.simple')}
              </button>
              <button type="button" aria-pressed={state.preset === 'spray'} onClick={() => void mouse.setPreset('spray')}>
                {tr('tracker_mouse.spray')}
              </button>
            </div>
          </div>
          <div className="row">
            <span>{tr('tracker_mouse.tip')}</span>
            <strong data-testid="tip-offset">{tipOffsetText(state.tip_offset)}</strong>
          </div>
          <div className="row">
            {NUDGES.map(({ axis, labels }) => (
              <span key={axis} className="nudge-pair">
                <button type="button" className="btn btn-small" onClick={() => nudge(axis, -1)}>
                  {tr(`tracker_mouse.nudges.${labels[0]}`)}
                </button>
                <button type="button" className="btn btn-small" onClick={() => nudge(axis, 1)}>
                  {tr(`tracker_mouse.nudges.${labels[1]}`)}
                </button>
              </span>
            ))}
          </div>
          <div className="row">
            <span>{tr('tracker_mouse.axis', { axis: state.pointer_axis_label })}</span>
            <button type="button" className="btn btn-small" onClick={() => void mouse.cycleAxis()}>
              {tr('tracker_mouse.change_axis')}
            </button>
          </div>
          <p className="muted">{tr('tracker_mouse.aim_hint')}</p>
        </div>
      )}
      <p className="muted shortcut-hint">
        {tr('tracker_mouse.shortcut')} <kbd>Ctrl+Shift+M</kbd> {tr('tracker_mouse.shortcut_action')}
      </p>
    </section>
  );
}
