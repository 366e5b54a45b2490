import { RefreshCw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { invoke, invokeTolerant, isInLauncher } from '../bridge';
import { cmd } from '../commands';

const POLL_MS = 4000;

/** Asks for a SteamVR restart when the back end changed SteamVR settings. */
export function SteamVrBanner() {
  const [needed, setNeeded] = useState(false);
  const [restarting, setRestarting] = useState(false);

  useEffect(() => {
    if (!isInLauncher()) return;
    let alive = true;
    const poll = async () => {
      const flag = await invokeTolerant(cmd.steamvr_restart_needed);
      if (alive) setNeeded(flag === true);
    };
    void poll();
    const timer = setInterval(() => void poll(), POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, []);

  if (!needed) return null;

  const restart = async () => {
    setRestarting(true);
    try {
      await invoke(cmd.restart_steamvr);
      setNeeded(false);
    } catch {
      // the banner stays: the settings still wait for a restart
    } finally {
      setRestarting(false);
    }
  };

  return (
    <div className="banner banner-steamvr" role="status">
      <RefreshCw size={16} />
      <span>Des réglages SteamVR ont été modifiés. Redémarrez SteamVR pour qu'ils prennent effet.</span>
      <span className="spacer" />
      <button type="button" className="btn btn-primary btn-small" disabled={restarting} onClick={() => void restart()}>
        {restarting ? 'Redémarrage…' : 'Redémarrer SteamVR'}
      </button>
    </div>
  );
}
