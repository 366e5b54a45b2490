import { cmd } from '../commands';
import { useSessionStore } from '../stores/sessionStore';

/** One start-up option: its switch texts and the commands that read and write its flag. */
export interface StartupOption {
  id: string;
  label: string;
  description: string;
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
    label: 'Lancer avec Windows',
    description: "Démarre automatiquement l'application au démarrage de Windows.",
    get: cmd.get_windows_startup,
    set: cmd.set_windows_startup,
    initial: false,
  },
  {
    id: 'kiosk',
    label: 'Mode kiosk au démarrage',
    description: 'Active automatiquement le mode kiosk à chaque lancement.',
    get: cmd.get_kiosk_on_startup,
    set: cmd.set_kiosk_on_startup,
    initial: false,
    afterSet: (enabled) => useSessionStore.getState().setKioskOnStartup(enabled),
  },
  {
    id: 'steamvr',
    label: 'Lancer SteamVR au démarrage',
    description: 'Démarre SteamVR automatiquement au lancement du launcher pour activer les trackers.',
    get: cmd.get_steamvr_on_startup,
    set: cmd.set_steamvr_on_startup,
    initial: true,
  },
  {
    id: 'steamvr-hidden',
    label: 'Lancer SteamVR caché',
    description: 'Masque la fenêtre SteamVR (statut). SteamVR tourne en arrière-plan, sans interface visible — idéal en mode kiosk.',
    get: cmd.steamvr_hidden_on_startup,
    set: cmd.set_steamvr_hidden_on_startup,
    initial: false,
  },
  {
    id: 'dnp-hot-folder',
    label: 'Lancer DNP Hot Folder au demarrage',
    description: 'Demarre DNP Hot Folder automatiquement au lancement du launcher pour les impressions.',
    get: cmd.get_dnp_hot_folder_on_startup,
    set: cmd.set_dnp_hot_folder_on_startup,
    initial: true,
  },
  {
    id: 'mouse-control',
    label: 'Activer le contrôle souris au démarrage',
    description: "Active automatiquement le contrôle souris dès qu'un tracker connecté et une calibration d'écran sont disponibles.",
    get: cmd.get_mouse_control_on_startup,
    set: cmd.set_mouse_control_on_startup,
    initial: false,
  },
];
