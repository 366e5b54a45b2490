import { Download, ExternalLink, RotateCcw, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { backEndErrorText } from '../i18n/backEndErrors';
import { STEAMVR_ID } from './catalogue';
import { DnpDriversRow } from './DnpDriversRow';
import { openPath } from './status';
import { StatusBadge } from './StatusBadge';
import { SteamCmdLog } from './SteamCmdLog';
import { CARD } from './texts';
import { isBusy, isPresent, type CatalogueEntry, type DnpDriverStatus, type EntryStatus } from './types';

interface Props {
  entry: CatalogueEntry;
  status: EntryStatus | undefined;
  dnp: DnpDriverStatus;
  logLines: readonly string[];
  /** The card's start-up switch, when it has one. */
  startup: { enabled: boolean; onChange(enabled: boolean): void } | null;
  resetting: boolean;
  onInstall(): void;
  onCancel(): void;
  onOpen(): void;
  /** Resolves once the uninstall has ended, whichever way. */
  onUninstall(): Promise<void>;
  onInstallDnpDrivers(): void;
  onResetConfig(): void;
}

/** One piece of supporting software: its status and what can be done with it now. */
export function SoftwareCard({ entry, status, dnp, logLines, startup, resetting, ...on }: Props) {
  const { t } = useTranslation();
  const [confirming, setConfirming] = useState(false);
  // The dialog stays, busy, until the uninstall has ended.
  const [uninstalling, setUninstalling] = useState(false);
  const busy = isBusy(status);
  const present = isPresent(status) && !busy;
  const running = status?.kind === 'downloading' || status?.kind === 'installing';
  const installable = status?.kind === 'not_installed' || status?.kind === 'error' || status?.kind === 'update_available';
  const steamcmd = entry.installer.type === 'steamcmd';
  const progress = status?.kind === 'downloading' || (status?.kind === 'installing' && status.progress !== undefined) ? status.progress : undefined;
  const message = status && 'message' in status ? status.message : undefined;

  return (
    <article className="sw-card" aria-label={entry.name} data-testid={`software-${entry.id}`} data-status={status?.kind ?? 'none'} aria-busy={busy}>
      <header className="sw-card-head">
        <div>
          <h2>{entry.name}</h2>
          <p className="muted">{entry.description}</p>
        </div>
        <StatusBadge status={status} />
      </header>

      <div className="sw-actions">
        {running && (
          <button type="button" className="btn btn-small" title={CARD.cancelTitle} onClick={on.onCancel}>
            <X size={14} />
            {CARD.cancel}
          </button>
        )}
        {installable && (
          <button
            type="button"
            className={`btn btn-small ${status?.kind === 'update_available' ? 'btn-amber' : 'btn-primary'}`}
            disabled={busy}
            onClick={on.onInstall}
          >
            <Download size={14} />
            {status?.kind === 'update_available' ? CARD.update : t('software.install')}
          </button>
        )}
        {steamcmd && present && (
          <button type="button" className="btn btn-small" title={CARD.resetTitle} disabled={resetting} onClick={on.onResetConfig}>
            <RotateCcw size={14} className={resetting ? 'spin' : undefined} />
            {resetting ? CARD.resetting : CARD.reset}
          </button>
        )}
        {present && openPath(entry, status) && (
          <button type="button" className="btn btn-small" onClick={on.onOpen}>
            <ExternalLink size={14} />
            {t('software.open')}
          </button>
        )}
        {present && entry.canUninstall && (
          <button type="button" className="btn btn-small btn-ghost" onClick={() => setConfirming(true)}>
            <Trash2 size={14} />
            {t('software.uninstall')}
          </button>
        )}
      </div>

      {progress !== undefined && (
        <div className="sw-progress">
          <div className="sw-progress-text">
            <span>{message ?? CARD.downloading}</span>
            <span>{`${Math.round(progress)}%`}</span>
          </div>
          <div className="progress" role="progressbar" aria-label={entry.name} aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(progress)}>
            <div style={{ width: `${progress}%` }} />
          </div>
        </div>
      )}
      {status?.kind === 'installing' && progress === undefined && message && <p className="sw-message">{message}</p>}
      {status?.kind === 'error' && (
        <p className="sw-error" role="alert">
          {backEndErrorText(status.error)}
        </p>
      )}

      {startup && (
        <div className="sw-row">
          <div className="sw-row-text">
            <span className="sw-row-title">{CARD.startupLabel}</span>
            <span className="sw-row-desc">{CARD.startupDescription}</span>
          </div>
          <button
            type="button"
            role="switch"
            className="toggle"
            aria-label={`${CARD.startupLabel} — ${entry.name}`}
            aria-checked={startup.enabled}
            onClick={() => startup.onChange(!startup.enabled)}
          />
        </div>
      )}

      {entry.dnpDriverPackages && <DnpDriversRow status={dnp} onInstall={on.onInstallDnpDrivers} />}

      {steamcmd && (busy || logLines.length > 0) && <SteamCmdLog lines={logLines} installed={status?.kind === 'installed'} />}

      <ConfirmDialog
        open={confirming}
        title={t('software.uninstall_confirm_title', { name: entry.name })}
        description={t(entry.id === STEAMVR_ID ? 'steamvr_uninstall.description' : 'software.uninstall_confirm_description')}
        confirmLabel={t('software.uninstall')}
        cancelLabel={t('software.no')}
        loading={uninstalling}
        onCancel={() => setConfirming(false)}
        onConfirm={() => {
          setUninstalling(true);
          void on.onUninstall().finally(() => {
            setUninstalling(false);
            setConfirming(false);
          });
        }}
      />
    </article>
  );
}
