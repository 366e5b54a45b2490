import { Link2, Loader2 } from 'lucide-react';
import { useRef } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { useModal } from '../components/useModal';
import { useLive, type LiveFeed } from './liveFeed';
import { STEAMVR_RECEIVER, type PairingState } from './usePairing';
import { newlyPaired, sameList } from './view';

interface Props {
  state: PairingState;
  feed: LiveFeed;
  onOpenSteamVrWindow(): void;
  onRestart(): void;
  onClose(): void;
}

function DirectSteps({ receiver, paired }: { receiver: string; paired: readonly string[] }) {
  const { t } = useTranslation();
  if (paired.length > 0)
    return (
      <p className="pairing-done" role="status">
        {t('pairing.paired', { serials: paired.join(', ') })}
      </p>
    );
  return (
    <ol className="pairing-steps">
      <li>
        {t('pairing.hold')} <strong className="led-blue">{t('pairing.blue')}</strong>.
      </li>
      <li>{t('pairing.appears')}</li>
      <li className="muted">{t('pairing.receiver', { receiver })}</li>
    </ol>
  );
}

function SteamVrSteps() {
  const { t } = useTranslation();
  return (
    <ol className="pairing-steps">
      <li>
        {t('pairing.steamvr_menu')} <strong>☰</strong> → <strong>{t('pairing.devices')}</strong> → <strong>{t('pairing.pair_controller')}</strong>.
      </li>
      <li>
        {t('pairing.steamvr_hold')} <strong className="led-blue">{t('pairing.blue')}</strong>.
      </li>
    </ol>
  );
}

/** Pairing a new tracker, straight through a free receiver or through SteamVR's window. */
export function PairingDialog({ state, feed, onOpenSteamVrWindow, onRestart, onClose }: Props) {
  const { t } = useTranslation();
  const box = useRef<HTMLDivElement>(null);
  useModal(state.open, box, { onEscape: onClose, onEnter: () => undefined }, false);
  const paired = useLive(feed, (s) => newlyPaired(state.before, s.trackers), sameList);
  if (!state.open) return null;

  const direct = state.receiver !== null && state.receiver !== STEAMVR_RECEIVER;
  return createPortal(
    <div className="dialog-backdrop">
      <div ref={box} className="dialog pairing-dialog" role="dialog" aria-modal="true" aria-label={t('pairing.title')} tabIndex={-1}>
        <div className="dialog-head">
          <div className="dialog-icon brand">
            <Link2 size={20} />
          </div>
          <div>
            <h2>{t('pairing.title')}</h2>
            {direct && <p>{t('pairing.direct')}</p>}
            {state.receiver === STEAMVR_RECEIVER && <p>{t('pairing.through_steamvr')}</p>}
          </div>
        </div>
        {state.busy && state.receiver === null && (
          <p className="muted">
            <Loader2 size={14} className="spin" /> {t('pairing.activating')}
          </p>
        )}
        {state.error && (
          <div className="pairing-error">
            <p className="form-error" role="alert">
              {state.error}
            </p>
            {state.receiver === null && (
              <button type="button" className="btn" onClick={onOpenSteamVrWindow}>
                {t('pairing.open_steamvr')}
              </button>
            )}
          </div>
        )}
        {direct && <DirectSteps receiver={state.receiver!} paired={paired} />}
        {state.receiver === STEAMVR_RECEIVER && <SteamVrSteps />}
        {state.restartNeeded ? (
          <>
            <p className="pairing-restart">{t('pairing.restart_needed')}</p>
            <div className="dialog-actions">
              <button type="button" className="btn" onClick={onClose}>
                {t('pairing.later')}
              </button>
              <button type="button" className="btn btn-primary" onClick={onRestart}>
                {t('pairing.restart')}
              </button>
            </div>
          </>
        ) : (
          <div className="dialog-actions">
            <button type="button" className="btn btn-primary" onClick={onClose}>
              {t('pairing.done')}
            </button>
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}
