import { WifiOff } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useSessionStore } from '../stores/sessionStore';


export function OfflineBanner() {
  const { t } = useTranslation();
  const offline = useSessionStore((s) => s.isOffline);
  if (!offline) return null;
  return (
    <div className="banner banner-offline" role="status" data-testid="offline-banner">
      <WifiOff size={16} />
      {t('banners.offline')}
    </div>
  );
}
