import { useEffect, useState } from 'react';
import { invokeTolerant, listen } from '../bridge';
import { cmd, ev } from '../commands';
import { MURALIX_GAME_ID } from '../library/commands';

/** Written by the Muralix application beside the installed games: its presence means Muralix is installed. */
export const MURALIX_SETTINGS_PATH = '%LOCALAPPDATA%/Quorix/Games/GlobalSettings.json';

/** Whether Muralix is installed: its settings file at start, then its install events. */
export function useMuralixInstalled(): boolean {
  const [installed, setInstalled] = useState(false);
  useEffect(() => {
    let active = true;
    void invokeTolerant(cmd.check_folder_exists, { path: MURALIX_SETTINGS_PATH }).then((exists) => {
      if (active && exists) setInstalled(true);
    });
    const unlisten = listen(ev.install_event, ({ payload }) => {
      if (payload.id !== MURALIX_GAME_ID) return;
      if (payload.status === 'done') setInstalled(true);
      else if ((payload.status as string) === 'uninstalled') setInstalled(false);
    });
    return () => {
      active = false;
      unlisten();
    };
  }, []);
  return installed;
}
