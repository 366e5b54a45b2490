import { ChevronDown, ChevronRight, Download, MonitorCog, RefreshCw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { appVersion } from '../bridge';
import { LanguageSelect } from '../components/LanguageSelect';
import { ReleaseNotes } from '../components/ReleaseNotes';
import { RELEASE_NOTES } from '../components/UpdateBanner';
import { Section } from '../components/Section';
import { API_ORIGIN } from '../config';
import { useUpdateStore } from '../stores/updateStore';
import { TEXTS } from './texts';
import { updateStatusLine, versionBadge } from './updateStatus';

const UNKNOWN_VERSION = '...';

function useAppVersion(): string {
  const [version, setVersion] = useState(UNKNOWN_VERSION);
  useEffect(() => {
    let live = true;
    void appVersion().then((v) => {
      if (live && v) setVersion(v);
    });
    return () => {
      live = false;
    };
  }, []);
  return version;
}


function Updates() {
  const update = useUpdateStore();
  return (
    <div className="setting setting-wrap">
      <div className="setting-text">
        <span className="setting-label">{TEXTS.updates}</span>
        <span className="setting-desc" role="status" data-testid="update-status">
          {updateStatusLine(update)}
        </span>
        {update.downloading && (
          <div className="progress progress-wide" role="progressbar" aria-label={TEXTS.updates} aria-valuenow={update.progress} aria-valuemin={0} aria-valuemax={100}>
            <div style={{ width: `${update.progress}%` }} />
          </div>
        )}
        {update.available && update.notes && <ReleaseNotes title={`${RELEASE_NOTES} v${update.version}`} notes={update.notes} />}
      </div>
      <div className="row">
        {update.available && !update.downloading && (
          <button type="button" className="btn btn-primary btn-small" onClick={() => void update.install()}>
            <Download size={14} /> {TEXTS.install}
          </button>
        )}
        <button type="button" className="btn btn-small" disabled={update.checking || update.downloading} onClick={() => void update.checkNow()}>
          <RefreshCw size={14} className={update.checking ? 'spin' : undefined} />
          {update.checking ? TEXTS.checking : TEXTS.check}
        </button>
      </div>
    </div>
  );
}

export function ApplicationSection() {
  const { t } = useTranslation();
  const version = useAppVersion();
  const badge = versionBadge(useUpdateStore());
  const [details, setDetails] = useState(false);
  return (
    <Section icon={<MonitorCog size={16} />} title={t('settings.application.title')}>
      <LanguageSelect />
      <div className="setting">
        <span className="setting-label">{t('settings.application.version')}</span>
        <span className="fact-with-tools">
          <span data-testid="app-version">v{version}</span>
          {badge && <span className={`badge badge-${badge.tone}`}>{badge.text}</span>}
        </span>
      </div>
      <Updates />
      <button type="button" className="link-button link-button-inline" aria-expanded={details} onClick={() => setDetails((d) => !d)}>
        {details ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        {t('settings.application.technical_info')}
      </button>
      {details && (
        <dl className="facts technical">
          <dt>{t('settings.application.api')}</dt>
          <dd data-testid="api-origin">{API_ORIGIN}</dd>
        </dl>
      )}
    </Section>
  );
}
