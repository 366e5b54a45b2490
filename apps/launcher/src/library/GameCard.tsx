import {
  ArrowUp,
  CircleAlert,
  CircleCheck,
  CloudOff,
  Download,
  History,
  LoaderCircle,
  Play,
  Trash2,
  type LucideIcon,
} from 'lucide-react';
import { memo, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { canUninstall, cardAction, isBusy, LAUNCHING, RUNNING, isClickable, versionBadge, type ActionKind, type CardAction } from './card';
import { isValidGameId } from './gameId';
import { GameCover } from './GameCover';
import type { CardStatus, Game, Manifest } from './types';
import { QueueControls } from './QueueControls';
import { ReleaseNotes } from '../components/ReleaseNotes';
import { VersionMenu } from './VersionMenu';
import { isDowngrade } from './versionOrder';

interface Props {
  game: Game;
  status: CardStatus | undefined;
  manifest: Manifest | null;
  offline: boolean;
  launching: boolean;
  /** The game's program, started by the launcher, still runs. */
  running: boolean;
  onInstall(game: Game): void;
  onInstallVersion(game: Game, version: string): void;
  onLaunch(game: Game, launchExe: string): void;
  onUninstall(game: Game): void;
  /** Stops the running download. */
  onCancel(game: Game): void;
}

const ACTION_ICONS: Partial<Record<ActionKind, LucideIcon>> = { play: Play, install: Download, update: ArrowUp };

function StatusBadge({ status }: { status: CardStatus | undefined }) {
  switch (status?.kind) {
    case 'checking':
      return <LoaderCircle size={16} className="status-badge spin" />;
    case 'installed':
      return <CircleCheck size={18} className="status-badge ok" />;
    case 'update_available':
      return <ArrowUp size={18} className="status-badge amber" />;
    case 'queued':
    case 'downloading':
    case 'installing':
      return <LoaderCircle size={16} className="status-badge spin blue" />;
    case 'uninstalling':
      return <LoaderCircle size={16} className="status-badge spin orange" />;
    case 'error':
    case 'invalid':
      return <CircleAlert size={18} className="status-badge danger" />;
    case 'needs_sync':
      return <CloudOff size={18} className="status-badge amber" />;
    default:
      return null;
  }
}

/**
 * One game of the library: its cover, versions and the one main action for its state.
 * Drawn again only when its own props change: a search in a long library redraws no card.
 */
export const GameCard = memo(function GameCard({ game, status: computed, manifest, offline, launching, running, onInstall, onInstallVersion, onLaunch, onUninstall, onCancel }: Props) {
  const { t } = useTranslation();
  // Judged here too, so that no control of the card uses the id before its status is known.
  const valid = isValidGameId(game.id);
  const status: CardStatus | undefined = valid ? computed : { kind: 'invalid' };
  const [confirming, setConfirming] = useState(false);
  // An older version than the installed one waits for the operator's yes.
  const [downgrade, setDowngrade] = useState<{ version: string; notes?: string } | null>(null);
  const action = running ? RUNNING : launching ? LAUNCHING : cardAction(status, manifest, offline);
  const clickable = isClickable(action);
  const busy = running || launching || isBusy(status);
  const label = actionLabel(action, t);
  const Icon = ACTION_ICONS[action.kind];

  const run = () => {
    if (action.kind === 'play' && status?.launchExe) onLaunch(game, status.launchExe);
    else if (action.kind === 'install' || action.kind === 'update') onInstall(game);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (clickable && e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      run();
    }
  };
  const showsProgress = status?.kind === 'queued' || status?.kind === 'downloading' || status?.kind === 'installing';

  return (
    <article
      className={`game-card${clickable ? ` clickable ${action.kind}` : ''}`}
      aria-label={game.name}
      data-testid={`game-${game.id}`}
      data-status={running ? 'running' : launching ? 'launching' : (status?.kind ?? 'none')}
      aria-busy={busy}
      tabIndex={clickable ? 0 : undefined}
      onClick={clickable ? run : undefined}
      onKeyDown={onKeyDown}
    >
      <div className="game-cover">
        <GameCover url={valid ? game.cover_url : null} />

        <div className="card-corner left">
          {valid && !offline && !busy && (
            <VersionMenu
              gameId={game.id}
              localVersion={status?.localVersion}
              onChoose={(version, notes) =>
                isDowngrade(version, status?.localVersion) ? setDowngrade({ version, notes }) : onInstallVersion(game, version)
              }
            />
          )}
          {canUninstall(status) && !busy && (
            <button
              type="button"
              className="card-icon-button"
              title={t('library.uninstall')}
              aria-label={t('library.uninstall')}
              onClick={(e) => {
                e.stopPropagation();
                setConfirming(true);
              }}
            >
              <Trash2 size={15} />
            </button>
          )}
          {/* An older version chosen from the menu, or one the server has since replaced, stays playable. */}
          {status?.kind === 'update_available' && status.launchExe && !busy && (
            <button
              type="button"
              className="card-icon-button"
              title={t('library_versions.play_installed', { version: status.localVersion ?? '' })}
              aria-label={t('library_versions.play_installed', { version: status.localVersion ?? '' })}
              onClick={(e) => {
                e.stopPropagation();
                if (status.launchExe) onLaunch(game, status.launchExe);
              }}
            >
              <Play size={15} />
            </button>
          )}
        </div>
        <div className="card-corner right">
          {running ? <Play size={16} className="status-badge ok" aria-hidden /> : <StatusBadge status={status} />}
        </div>

        {clickable && Icon && (
          <div className="card-veil" aria-hidden>
            <Icon size={34} />
            <span>{label}</span>
          </div>
        )}

        {showsProgress && (
          <div className="card-progress">
            <LoaderCircle size={28} className="spin" />
            <span>{label}</span>
            {status?.kind === 'downloading' && (
              <div className="progress" role="progressbar" aria-label={t('library.downloading')} aria-valuemin={0} aria-valuemax={100} aria-valuenow={status.progress ?? 0}>
                <div style={{ width: `${status.progress ?? 0}%` }} />
              </div>
            )}
            {(status?.kind === 'queued' || status?.kind === 'downloading') && <QueueControls gameId={game.id} />}
            {status?.kind === 'downloading' && (
              <button
                type="button"
                className="btn btn-small"
                onClick={(e) => {
                  e.stopPropagation();
                  onCancel(game);
                }}
              >
                {t('library_queue.cancel_download')}
              </button>
            )}
          </div>
        )}

        {status?.kind === 'needs_sync' && (
          <div className="card-sync">
            <CloudOff size={14} />
            {t('library.sync_required')}
          </div>
        )}
      </div>

      <div className="game-body">
        <div className="game-title">
          <h2>{game.name}</h2>
          <span className="version-badge">{versionBadge(status, manifest, game.current_version)}</span>
        </div>
        {status?.kind === 'invalid' && (
          <p className="game-error" role="alert">
            {t('library.invalid_id_reason')}
          </p>
        )}
        {status?.kind === 'error' && (
          <p className="game-error" title={status.error} role="alert">
            {status.error}
          </p>
        )}
        <button
          type="button"
          className={`card-action ${action.kind}`}
          disabled={!clickable}
          title={action.reasonKey ? t(action.reasonKey) : undefined}
          tabIndex={-1}
          onClick={(e) => {
            e.stopPropagation();
            run();
          }}
        >
          {Icon && <Icon size={15} />}
          {label}
        </button>
      </div>

      {/* Clicks in the dialog must not reach the card's own action. */}
      <div className="card-dialog" onClick={(e) => e.stopPropagation()}>
        <ConfirmDialog
        open={confirming}
        variant="danger"
        title={t('library.uninstall_confirm_title', { name: game.name })}
        description={t('library.uninstall_confirm_description')}
        confirmLabel={t('library.uninstall')}
        cancelLabel={t('library.no')}
        onConfirm={() => {
          setConfirming(false);
          onUninstall(game);
        }}
        onCancel={() => setConfirming(false)}
        />
        <ConfirmDialog
          open={downgrade !== null}
          variant="default"
          icon={<History size={20} />}
          title={t('library_versions.downgrade_title', { version: downgrade?.version ?? '' })}
          description={t('library_versions.downgrade_description', { version: downgrade?.version ?? '', installed: status?.localVersion ?? '' })}
          confirmLabel={t('library_versions.downgrade_confirm', { version: downgrade?.version ?? '' })}
          cancelLabel={t('library_versions.cancel')}
          onConfirm={() => {
            if (downgrade) onInstallVersion(game, downgrade.version);
            setDowngrade(null);
          }}
          onCancel={() => setDowngrade(null)}
        >
          {downgrade?.notes && <ReleaseNotes title={t('library_versions.release_notes')} notes={downgrade.notes} />}
        </ConfirmDialog>
      </div>
    </article>
  );
});

function actionLabel(action: CardAction, t: (key: string) => string): string {
  return (action.labelKey ? t(action.labelKey) : '') + (action.suffix ?? '');
}
