import { useTranslation } from 'react-i18next';
import { KioskLockSection } from '../kioskLock/KioskLockSection';
import { AccountSection } from '../settings/AccountSection';
import { ApplicationSection } from '../settings/ApplicationSection';
import { DownloadsSection } from '../settings/DownloadsSection';
import { SessionSection } from '../settings/SessionSection';
import { StartupSection } from '../settings/StartupSection';

/** Account and application on the left; start-up options, this session and sign-out on the right. */
export default function SettingsPage() {
  const { t } = useTranslation();
  return (
    <div className="page-stack">
      <header className="page-header">
        <h1>{t('settings.title')}</h1>
      </header>
      <div className="settings-columns">
        <div className="page-stack">
          <AccountSection />
          <ApplicationSection />
        </div>
        <div className="page-stack">
          <StartupSection />
          <KioskLockSection />
          <DownloadsSection />
          <SessionSection />
        </div>
      </div>
    </div>
  );
}
