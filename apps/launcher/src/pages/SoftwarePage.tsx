import { RefreshCw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { CameraCard } from '../software/CameraCard';
import { DiagnosticPanel } from '../software/DiagnosticPanel';
import { SoftwareCard } from '../software/SoftwareCard';
import { startupKeyOf, useSoftware } from '../software/useSoftware';

/** The supporting software of a venue PC, the camera and the printer drivers. */
export default function SoftwarePage() {
  const { t } = useTranslation();
  const sw = useSoftware();

  return (
    <div className="library software">
      <header className="library-header">
        <div>
          <h1>{t('software.title')}</h1>
          {sw.toInstall > 0 && <p className="muted">{t('software.to_install', { count: sw.toInstall })}</p>}
        </div>
        <div className="library-tools">
          <button type="button" className="btn" disabled={sw.checking} onClick={() => void sw.checkAll()}>
            <RefreshCw size={15} className={sw.checking ? 'spin' : undefined} />
            {t('software.check_all')}
          </button>
        </div>
      </header>

      <div className="sw-grid">
        <CameraCard />
        {sw.entries.map((entry) => {
          const key = startupKeyOf(entry);
          return (
            <SoftwareCard
              key={entry.id}
              entry={entry}
              status={sw.statuses[entry.id]}
              dnp={sw.dnp}
              logLines={sw.logs[entry.id] ?? []}
              startup={key ? { enabled: sw.startup[key], onChange: (on) => void sw.setStartupPreference(key, on) } : null}
              resetting={sw.resetting}
              onInstall={() => void sw.install(entry)}
              onCancel={() => void sw.cancel(entry)}
              onOpen={() => void sw.open(entry)}
              onUninstall={() => sw.uninstall(entry)}
              onInstallDnpDrivers={() => void sw.installDnpDrivers(entry)}
              onResetConfig={() => void sw.resetSteamVrConfig()}
            />
          );
        })}
      </div>

      <DiagnosticPanel />
    </div>
  );
}
