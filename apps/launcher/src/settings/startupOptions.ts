import { cmd } from '../commands';
import { useSessionStore } from '../stores/sessionStore';

/** One start-up option: its switch's texts and the commands that read and write its flag. */
export interface StartupOption {
  id: string;
  /** Its switch's label and description: `startup_options.<texts>.label` and `.description`. */
  texts: string;
  get:
    | typeof cmd.get_windows_startup
    | typeof cmd.get_kiosk_on_startup
    | typeof cmd.get_steamvr_on_startup
    | typeof cmd.steamvr_hidden_on_startup
    | typeof cmd.get_dnp_hot_folder_on_startup
    | typeof cmd.get_mouse_control_on_startup;
  set:
    | typeof cmd.set_windows_startup
    | typeof cmd.set_kiosk_on_startup
    | typeof cmd.set_steamvr_on_startup
    | typeof cmd.set_steamvr_hidden_on_startup
    | typeof cmd.set_dnp_hot_folder_on_startup
    | typeof cmd.set_mouse_control_on_startup;
  /** Shown until the back end answers, and kept when it cannot. */
  initial: boolean;
  /** Runs once the back end has stored a new value. */
  afterSet?(enabled: boolean): void;
}

export const STARTUP_OPTIONS: readonly StartupOption[] = [
  {
    id: 'windows',
    texts: 'windows',
    get: cmd.get_windows_startup,
    set: cmd.set_windows_startup,
    initial: false,
  },
  {
    id: 'kiosk',
    texts: 'kiosk',
    get: cmd.get_kiosk_on_startup,
    set: cmd.set_kiosk_on_startup,
    initial: false,
    afterSet: (enabled) => useSessionStore.getState().setKioskOnStartup(enabled),
  },
  {
    id: 'steamvr',
    texts: 'steamvr',
    get: cmd.get_steamvr_on_startup,
    set: cmd.set_steamvr_on_startup,
    initial: true,
  },
  {
    id: 'steamvr-hidden',
    texts: 'steamvr_hidden',
    get: cmd.steamvr_hidden_on_startup,
    set: cmd.set_steamvr_hidden_on_startup,
    initial: false,
  },
  {
    id: 'dnp-hot-folder',
    texts: 'dnp_hot_folder',
    get: cmd.get_dnp_hot_folder_on_startup,
    set: cmd.set_dnp_hot_folder_on_startup,
    initial: true,
  },
  {
    id: 'mouse-control',
    texts: 'mouse_control',
    get: cmd.get_mouse_control_on_startup,
    set: cmd.set_mouse_control_on_startup,
    initial: false,
  },
];
