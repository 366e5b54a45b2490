import { Link2, MousePointer2 } from 'lucide-react';
import { memo } from 'react';
import { useTranslation } from 'react-i18next';
import { BatteryGauge } from '../components/BatteryGauge';
import type { TrackerRoleOption } from '../commands';
import { useLive, type LiveFeed } from './liveFeed';
import { poseState, type TrackerRecord } from './records';
import { RoleSelect } from './RoleSelect';
import { buttonChips, CHIP_MARKS, positionText, rotationText, sameCard, trackerStatusWord } from './view';

interface CardProps {
  tracker: TrackerRecord;
  roles: readonly TrackerRoleOption[];
  mouse: boolean;
}

const TrackerCard = memo(
  function TrackerCard({ tracker: t, roles, mouse }: CardProps) {
    const { t: tr } = useTranslation();
    return (
      <li className="card tracker-card" data-serial={t.serial}>
        <div className="tracker-card-head">
          <span className={`dot ${poseState(t)}`} />
          <span className="tracker-status">{trackerStatusWord(t, tr)}</span>
          <strong className="tracker-serial" title={t.serial}>
            {t.serial}
          </strong>
          {mouse && <MousePointer2 size={14} aria-label={tr('tracker_mouse.title')} />}
          <span className="spacer" />
          {t.battery !== null && (
            <BatteryGauge level={t.battery} charging={t.is_charging === true} title={tr(t.is_charging ? 'trackers.charging' : 'trackers.on_battery')} />
          )}
        </div>
        <RoleSelect serial={t.serial} role={t.role} roles={roles} />
        <dl className="tracker-pose">
          <dt>{tr('trackers.position')}</dt>
          <dd data-testid="position">{positionText(t)}</dd>
          <dt>{tr('trackers.rotation')}</dt>
          <dd>{rotationText(t)}</dd>
        </dl>
        <div className="chips">
          {buttonChips(t).map((c) => (
            <span key={c.button} className={`chip ${c.state}`}>
              {tr(`trackers.chips.${c.button}`)} {CHIP_MARKS[c.state]}
            </span>
          ))}
        </div>
      </li>
    );
  },
  (a, b) => a.roles === b.roles && a.mouse === b.mouse && sameCard(a.tracker, b.tracker),
);

interface Props {
  feed: LiveFeed;
  roles: readonly TrackerRoleOption[];
  /** The tracker the calibrated mouse control follows, if any. */
  mouseTracker: number | null;
  onPair(): void;
}

const sameTrackers = (a: readonly TrackerRecord[], b: readonly TrackerRecord[]) =>
  a.length === b.length && a.every((x, i) => sameCard(x, b[i]!));

/** Every tracker SteamVR knows, live. */
export function TrackerList({ feed, roles, mouseTracker, onPair }: Props) {
  const { t } = useTranslation();
  const trackers = useLive(feed, (s) => s.trackers, sameTrackers);
  if (trackers.length === 0) {
    return (
      <section className="trackers-empty">
        <p className="muted">{t('trackers.no_trackers')}</p>
        <button type="button" className="btn" onClick={onPair}>
          <Link2 size={16} /> {t('trackers.pair')}
        </button>
      </section>
    );
  }
  return (
    <section>
      <div className="trackers-list-head">
        <h2>{t('trackers.list', { count: trackers.filter((x) => x.connected).length })}</h2>
        <button type="button" className="btn btn-small" title={t('trackers.pair_title')} onClick={onPair}>
          <Link2 size={14} /> {t('trackers.pair')}
        </button>
      </div>
      <ul className="tracker-grid">
        {trackers.map((x) => (
          <TrackerCard key={x.index} tracker={x} roles={roles} mouse={mouseTracker === x.index} />
        ))}
      </ul>
    </section>
  );
}
