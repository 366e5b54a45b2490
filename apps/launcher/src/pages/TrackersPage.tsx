import { Loader2, RotateCw } from 'lucide-react';
import { useCallback, useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { useSessionStore } from '../stores/sessionStore';
import { BaseList } from '../trackers/BaseList';
import { CalibrationCard } from '../trackers/CalibrationCard';
import { CalibrationOverlay } from '../trackers/CalibrationOverlay';
import { useLive, type LiveFeed } from '../trackers/liveFeed';
import { MouseControlCard } from '../trackers/MouseControlCard';
import { PairingDialog } from '../trackers/PairingDialog';
import { NotRunningPanel, StartingPanel } from '../trackers/SteamVrPanels';
import { TrackerList } from '../trackers/TrackerList';
import { useCalibration } from '../trackers/useCalibration';
import { useMouseControl } from '../trackers/useMouseControl';
import { useMouseShortcut } from '../trackers/useMouseShortcut';
import { usePairing } from '../trackers/usePairing';
import { useSteamVr } from '../trackers/useSteamVr';
import { useTrackerFeed } from '../trackers/useTrackerFeed';
import { useTrackerRoles } from '../trackers/useTrackerRoles';
import { connectedSerials, type SteamVrStatus } from '../trackers/view';
import '../trackers/trackers.css';

function StatusBadge({ status }: { status: SteamVrStatus }) {
  const { t } = useTranslation();
  if (status === 'running') return <span className="badge badge-current">{t('trackers.badge_running')}</span>;
  if (status === 'starting')
    return (
      <span className="badge">
        <Loader2 size={12} className="spin" /> {t('trackers.badge_starting')}
      </span>
    );
  return <span className="badge badge-off">{t('trackers.badge_stopped')}</span>;
}

function StreamError({ feed, onRetry }: { feed: LiveFeed; onRetry(): void }) {
  const { t } = useTranslation();
  const error = useLive(feed, (s) => s.error);
  return (
    <section className="card trackers-panel" role="alert">
      <h2>{t('trackers.connect_failed')}</h2>
      <p className="muted">{error}</p>
      <button type="button" className="btn btn-primary" onClick={onRetry}>
        {t('trackers.retry')}
      </button>
    </section>
  );
}

/** A calibration asked for elsewhere (trigger + grip held, Ctrl+Shift+C) opens here. */
function usePendingCalibration(open: (tracker: number) => void) {
  const pending = useSessionStore((s) => s.pendingCalibration);
  const consume = useSessionStore((s) => s.consumeCalibrationRequest);
  useEffect(() => {
    if (pending === null) return;
    const tracker = consume();
    if (tracker !== null) open(tracker);
  }, [pending, consume, open]);
}

/** SteamVR, its base stations and trackers live, their roles, pairing, screen calibration and the tracker mouse. */
export default function TrackersPage() {
  const { t } = useTranslation();
  const { feed, resubscribe, retry } = useTrackerFeed();
  const steamvr = useSteamVr(resubscribe);
  const roles = useTrackerRoles();
  const mouse = useMouseControl();
  const calibration = useCalibration(mouse.refresh);
  const openCalibration = calibration.open;
  usePendingCalibration(useCallback((tracker: number) => void openCalibration(tracker), [openCalibration]));
  useMouseShortcut(feed, mouse);
  const firstTracker = useLive(feed, (s) => s.trackers.find((t) => t.connected)?.index ?? null);
  const pairing = usePairing(useCallback(() => connectedSerials(feed.get().trackers), [feed]));
  const loading = useLive(feed, (s) => s.loading);
  const failed = useLive(feed, (s) => s.error !== null);

  const running = () => {
    if (loading) return <p className="muted trackers-connecting">{t('trackers.connecting')}</p>;
    if (failed) return <StreamError feed={feed} onRetry={() => void retry()} />;
    if (calibration.state.open) return null;
    return (
      <>
        <div className="trackers-cards">
          <CalibrationCard
            calibrated={mouse.state.calibrated}
            tracker={firstTracker}
            onCalibrate={(tracker) => void openCalibration(tracker)}
            onClear={mouse.clear}
          />
          <MouseControlCard feed={feed} mouse={mouse} roles={roles} />
        </div>
        <BaseList feed={feed} />
        <TrackerList
          feed={feed}
          roles={roles}
          mouseTracker={mouse.state.calibrated ? mouse.state.tracker_index : null}
          onPair={() => void pairing.open()}
        />
      </>
    );
  };

  return (
    <div className="page-stack trackers">
      <header className="page-header trackers-header">
        <h1>{t('trackers.title')}</h1>
        <StatusBadge status={steamvr.status} />
        {steamvr.status === 'running' && (
          <button type="button" className="btn btn-small btn-icon" title={t('trackers.restart')} aria-label={t('trackers.restart')} onClick={steamvr.restart}>
            <RotateCw size={14} />
          </button>
        )}
      </header>
      {steamvr.status === 'not_running' && <NotRunningPanel step={steamvr.step} onStart={steamvr.start} />}
      {steamvr.status === 'starting' && <StartingPanel step={steamvr.step} />}
      {steamvr.status === 'running' && running()}
      <CalibrationOverlay feed={feed} calibration={calibration} />
      <PairingDialog
        state={pairing.state}
        feed={feed}
        onOpenSteamVrWindow={() => void pairing.openSteamVrWindow()}
        onRestart={() => void pairing.restartSteamVr()}
        onClose={pairing.close}
      />
    </div>
  );
}
