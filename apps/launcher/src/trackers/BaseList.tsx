import { useTranslation } from 'react-i18next';
import { useLive, type LiveFeed } from './liveFeed';
import { poseState, sameLighthouses } from './records';
import { baseStatusWord } from './view';

/** The base stations, once at least one is known. */
export function BaseList({ feed }: { feed: LiveFeed }) {
  const { t } = useTranslation();
  const bases = useLive(feed, (s) => s.lighthouses, sameLighthouses);
  if (bases.length === 0) return null;
  return (
    <section data-testid="bases">
      <h2>{t('trackers.bases', { valid: bases.filter((b) => b.valid).length, count: bases.length })}</h2>
      <ul className="base-list">
        {bases.map((b) => (
          <li key={b.index} className="base-item">
            <span className={`dot ${poseState(b)}`} title={baseStatusWord(b, t)} />
            <strong>{b.serial}</strong>
            <span className="muted">{b.model}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}
