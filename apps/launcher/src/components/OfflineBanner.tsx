import { WifiOff } from 'lucide-react';
import { useSessionStore } from '../stores/sessionStore';

export const OFFLINE_TEXT = 'Mode hors ligne — données mises en cache';

export function OfflineBanner() {
  const offline = useSessionStore((s) => s.isOffline);
  if (!offline) return null;
  return (
    <div className="banner banner-offline" role="status" data-testid="offline-banner">
      <WifiOff size={16} />
      {OFFLINE_TEXT}
    </div>
  );
}
