import { LogOut, MonitorSmartphone } from 'lucide-react';
import { Section } from '../components/Section';
import { Switch } from '../components/Switch';
import { switchKioskMode } from '../session/kiosk';
import { useSession } from '../session/useSession';
import { useSessionStore } from '../stores/sessionStore';
import { TEXTS } from './texts';

/** This run of the launcher: kiosk mode now, and signing out. */
export function SessionSection() {
  const kiosk = useSessionStore((s) => s.isKioskMode);
  const { isOffline, logout } = useSession();
  return (
    <>
      <Section icon={<MonitorSmartphone size={16} />} title={TEXTS.currentSession}>
        <Switch label={TEXTS.kioskMode} description={TEXTS.kioskModeDescription} checked={kiosk} onChange={(enabled) => void switchKioskMode(enabled)} />
      </Section>
      <button
        type="button"
        className="btn btn-danger-outline sign-out"
        disabled={isOffline}
        title={isOffline ? TEXTS.signOutOffline : undefined}
        onClick={() => void logout()}
      >
        <LogOut size={16} /> {TEXTS.signOut}
      </button>
    </>
  );
}
