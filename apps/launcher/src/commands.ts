/**
 * Every command of the back end with its arguments and result, and every event with its
 * payload. `invoke`, `invokeTolerant` and `listen` (bridge.ts) are typed by these tables,
 * and the rest of the UI names commands and events only through `cmd` and `ev`: a name
 * written as a string anywhere else is a lint error, and a test holds `commands` against
 * the names the back end registers.
 */
import type { DownloadProgressEvent, GameInfo, InstallEvent } from './library/types';
import type { ContentItem, FilterItem, UsbDrive } from './muralix/types';
import type { LighthouseRecord, TrackerRecord } from './trackers/records';

declare const argsType: unique symbol;
declare const resultType: unique symbol;

/** A command's argument object and result: known to the type checker, nothing at run time. */
export interface Command<Args, Result> {
  readonly [argsType]: Args;
  readonly [resultType]: Result;
}

/** No arguments: `{}` or nothing at all. */
export type NoArgs = Record<string, never>;

const command = <Args extends object = NoArgs, Result = null>() => ({}) as Command<Args, Result>;

declare const payloadType: unique symbol;

export interface BridgeEventType<Payload> {
  readonly [payloadType]: Payload;
}

const event = <Payload>() => ({}) as BridgeEventType<Payload>;

/** One row of the machine-wide uninstall registry that matched a display-name pattern. */
export interface SoftwareDetails {
  version: string;
  install_location: string | null;
  uninstall_string: string | null;
  quiet_uninstall_string: string | null;
}

/** Installs downloading now, and those waiting their turn (the first starts next). */
export interface InstallQueueState {
  running: string[];
  waiting: string[];
}

/** How installs share the line: downloads at once (1 to 4) and a limit in KiB/s (0: none). */
export interface DownloadSettings {
  parallel: number;
  limit_kib_per_second: number;
}

export interface MonitorRecord {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
  is_primary: boolean;
}

/** The main window as `get_window_state` reads it, to put it back after a calibration. */
export interface WindowState {
  x: number;
  y: number;
  width: number;
  height: number;
  maximized: boolean;
  fullscreen: boolean;
  always_on_top: boolean;
}

export type ClickInput = 'none' | 'trigger' | 'grip' | 'menu' | 'trackpad' | 'thumb' | 'system';

export interface MouseControlState {
  calibrated: boolean;
  active: boolean;
  tracker_index: number | null;
  click_input: ClickInput;
  pointer_axis_label: string;
  tip_offset: [number, number, number];
  preset: string | null;
}

/** The USB camera watcher's status record. */
export interface CameraWatcherStatus {
  running: boolean;
  status: 'idle' | 'starting' | 'waiting' | 'connected' | 'session_ended' | 'error';
  save_folder: string;
  device_description: string | null;
  port_name: string | null;
  device_sub_type: number | null;
  error: string | null;
}

export interface SteamVrStartup {
  status: 'checking' | 'stopping' | 'launching' | 'waiting' | 'ready' | 'already_running' | 'error';
  message: string;
}

/** One row of `debug_battery_status`: raw property reads of a device. */
export interface BatteryStatusRow {
  device_index: number;
  serial: string;
  class: number;
  battery_percentage: number | null;
  is_charging_value: boolean | null;
  is_charging_error: number;
  provides_battery_status_value: boolean | null;
  provides_battery_status_error: number;
}

/** A role offered for a tracker: the SteamVR role string (empty: none) and its label. */
export interface TrackerRoleOption {
  key: string;
  label: string;
}

export interface CcapiCompat {
  level: 'compatible' | 'not_compatible' | 'unknown';
  canonical_model: string | null;
  activation_required: boolean;
}

export interface CcapiModel {
  name: string;
  activation_required: boolean;
  category: string;
}

/** One DNP driver package of the Software page's catalogue, per Windows version. */
export interface DnpDriverPackage {
  model: string;
  urlWindows11?: string | null;
  filenameWindows11?: string | null;
  urlWindows10?: string | null;
  filenameWindows10?: string | null;
}

export interface DnpDriverInstallStatus {
  installed_models: string[];
  message: string;
}

/** The Wi-Fi downloader's status record (`camera_wifi_status`). */
export interface CameraWifiStatus {
  running: boolean;
  status: '' | 'discovering' | 'suspended_by_usb' | 'connected' | 'error' | 'idle';
  model: string | null;
  ip: string | null;
  error: string | null;
}

type Enabled = { enabled: boolean };
type Path = { path: string };
type Download = { id: string; url: string; filename: string };
type MuralixFolder = { gameId: string; folder: string };

/** The commands the back end registers, and nothing else. */
export const commands = {
  get_machine_id: command<NoArgs, string>(),
  get_hostname: command<NoArgs, string>(),
  get_app_version: command<NoArgs, string>(),
  read_machine_token: command<NoArgs, string | null>(),
  write_machine_token: command<{ token: string }>(),
  delete_machine_token: command(),
  read_cached_session: command<NoArgs, string | null>(),
  write_cached_session: command<{ json: string }>(),
  delete_cached_session: command(),
  read_game_info: command<{ gameId: string }, GameInfo | null>(),
  write_game_info: command<{ gameId: string; name: string; version: string; launchExe: string; coverUrl: string }>(),
  list_installed_games: command<NoArgs, GameInfo[]>(),
  get_kiosk_on_startup: command<NoArgs, boolean>(),
  set_kiosk_on_startup: command<Enabled>(),
  get_steamvr_on_startup: command<NoArgs, boolean>(),
  set_steamvr_on_startup: command<Enabled>(),
  steamvr_hidden_on_startup: command<NoArgs, boolean>(),
  set_steamvr_hidden_on_startup: command<Enabled>(),
  get_dnp_hot_folder_on_startup: command<NoArgs, boolean>(),
  set_dnp_hot_folder_on_startup: command<Enabled>(),
  get_mouse_control_on_startup: command<NoArgs, boolean>(),
  set_mouse_control_on_startup: command<Enabled>(),
  apply_kiosk_mode: command<Enabled>(),
  set_always_on_top: command<Enabled>(),
  get_windows_startup: command<NoArgs, boolean>(),
  set_windows_startup: command<Enabled>(),
  check_folder_exists: command<Path, boolean>(),
  remove_directory: command<Path>(),

  get_software_details: command<{ displayNamePattern: string }, SoftwareDetails | null>(),
  batch_get_software_details: command<{ patterns: string[] }, Record<string, SoftwareDetails | null>>(),
  check_software_version_by_name: command<{ displayNamePattern: string }, string | null>(),
  list_installed_software_names: command<NoArgs, string[]>(),
  download_and_install: command<Download & { installArgs: string[] }>(),
  download_zip_and_install_msi: command<Download & { msiPath: string; installArgs: string[] }>(),
  download_and_extract_zip: command<
    Download & {
      extractPath: string;
      postInstallCmd?: string | null;
      postInstallArgs: string[];
      gameName?: string | null;
      gameVersion?: string | null;
      gameLaunchExe?: string | null;
      gameCoverUrl?: string | null;
      sha256?: string | null;
    }
  >(),
  install_via_steamcmd: command<{
    id: string;
    appId: string;
    installDir: string;
    postInstallCmd?: string | null;
    postInstallArgs: string[];
    postInstallUrl?: string | null;
    postInstallExtract: boolean;
  }>(),
  cancel_install: command<{ id: string }>(),
  get_install_queue: command<NoArgs, InstallQueueState>(),
  cancel_queued_install: command<{ id: string }>(),
  move_install_to_front: command<{ id: string }>(),
  get_download_settings: command<NoArgs, DownloadSettings>(),
  set_download_settings: command<{ parallel: number; limitKibPerSecond: number }>(),
  launch_software: command<{ exePath: string }>(),
  running_programs: command<NoArgs, string[]>(),
  has_operator_pin: command<NoArgs, boolean>(),
  set_operator_pin: command<{ pin: string; currentPin: string | null }>(),
  verify_operator_pin: command<{ pin: string }, boolean>(),
  reset_operator_pin: command<{ email: string; password: string; pin: string }>(),
  run_uninstaller: command<{ id: string; uninstallString: string }>(),
  uninstall_steamvr: command<{ installDir: string }>(),

  check_steamvr_running: command<NoArgs, boolean>(),
  start_steamvr: command(),
  restart_steamvr: command(),
  open_steamvr_pairing: command(),
  close_steamvr_pairing: command(),
  steamvr_restart_needed: command<NoArgs, boolean>(),
  clear_steamvr_restart_needed: command(),
  reset_steamvr_config: command<{ restart: boolean }>(),
  apply_low_resource_profile: command<NoArgs, { applied: number; needs_steamvr_restart: boolean }>(),

  list_monitors: command<NoArgs, MonitorRecord[]>(),
  cover_monitor: command<{ x: number; y: number; w: number; h: number }>(),
  get_window_state: command<NoArgs, WindowState>(),
  restore_window_state: command<Omit<WindowState, 'always_on_top'> & { alwaysOnTop: boolean }>(),
  record_calibration_point: command<{ trackerIndex: number; step: number; monitorId?: string | null }>(),
  save_calibration: command(),
  load_calibration: command<NoArgs, boolean>(),
  clear_calibration: command(),
  set_mouse_control: command<{ active: boolean; trackerIndex: number }>(),
  toggle_mouse_control: command<NoArgs, MouseControlState>(),
  update_mouse_from_tracker: command<NoArgs, [number, number] | null>(),
  get_mouse_control_state: command<NoArgs, MouseControlState>(),
  set_mouse_click_input: command<{ input: ClickInput }>(),
  cycle_pointer_axis: command<NoArgs, [number, string]>(),
  set_pointer_preset: command<{ preset: 'simple' | 'spray' }, MouseControlState>(),
  nudge_tip_offset: command<{ dx: number; dy: number; dz: number }, MouseControlState>(),

  list_vr_trackers: command<NoArgs, TrackerRecord[]>(),
  list_lighthouses: command<NoArgs, LighthouseRecord[]>(),
  shutdown_vr: command(),
  debug_battery_status: command<NoArgs, BatteryStatusRow[]>(),
  setup_standing_chaperone: command<{ force: boolean }, boolean>(),
  debug_scan_bool_props: command<{ deviceIndex: number }, Record<string, boolean>>(),
  get_available_tracker_roles: command<NoArgs, TrackerRoleOption[]>(),
  set_tracker_role: command<{ serial: string; role: string }>(),
  start_tracker_stream: command(),
  start_tracker_pairing: command<NoArgs, string>(),
  stop_tracker_pairing: command(),
  is_tracker_pairing: command<NoArgs, boolean>(),
  camera_check_ccapi_compat: command<{ description: string }, CcapiCompat>(),
  camera_list_ccapi_compatible_models: command<NoArgs, CcapiModel[]>(),
  camera_find_activation_tool: command<NoArgs, string | null>(),
  camera_launch_activation_tool: command<{ explicitPath?: string | null }, string>(),
  camera_ccapi_download_url: command<NoArgs, string>(),
  camera_open_canon_url: command<{ url: string }>(),
  camera_open_ccapi_pdf: command<{ which: 'operation' | 'reference' }>(),
  check_printer_driver_installed: command<{ driverName: string }, boolean>(),
  batch_check_printer_drivers: command<{ drivers: string[] }, Record<string, 'installé'>>(),
  list_printer_driver_names: command<NoArgs, string[]>(),
  uninstall_printer_driver: command<{ driverName: string }>(),
  install_dnp_printer_drivers: command<{ packages: DnpDriverPackage[] }>(),
  get_dnp_printer_driver_status: command<NoArgs, DnpDriverInstallStatus | null>(),
  camera_watcher_start: command<{ saveFolder: string }>(),
  camera_watcher_stop: command(),
  camera_watcher_running: command<NoArgs, boolean>(),
  camera_watcher_status: command<NoArgs, CameraWatcherStatus>(),
  camera_save_folder_get: command<NoArgs, string>(),
  camera_save_folder_set: command<{ saveFolder: string }>(),
  camera_wifi_start: command(),
  camera_wifi_stop: command(),
  camera_wifi_running: command<NoArgs, boolean>(),
  camera_wifi_status: command<NoArgs, CameraWifiStatus>(),
  muralix_list_content: command<MuralixFolder & { subfolder: string | null }, ContentItem[]>(),
  muralix_list_path_content: command<Path, ContentItem[]>(),
  muralix_read_camera_path: command<NoArgs, string>(),
  muralix_read_image_bytes: command<Path, Uint8Array>(),
  muralix_import_files: command<MuralixFolder & { sourcePaths: string[]; subfolder: string | null }, string[]>(),
  muralix_delete_file: command<MuralixFolder & { filename: string; subfolder: string | null }>(),
  muralix_delete_camera_photo: command<{ folder: string; filename: string }>(),
  muralix_list_subfolders: command<MuralixFolder, string[]>(),
  muralix_create_subfolder: command<MuralixFolder & { name: string }>(),
  muralix_rename_subfolder: command<MuralixFolder & { oldName: string; newName: string }>(),
  muralix_delete_subfolder: command<MuralixFolder & { name: string }>(),
  muralix_list_sticker_filters: command<MuralixFolder, FilterItem[]>(),
  muralix_init_defaults: command<{ gameId: string }>(),
  muralix_has_defaults: command<MuralixFolder, boolean>(),
  muralix_restore_defaults: command<MuralixFolder>(),
  muralix_list_usb_drives: command<NoArgs, UsbDrive[]>(),
  muralix_list_usb_images: command<{ drivePath: string }, ContentItem[]>(),
  muralix_export_to_usb: command<{ paths: string[]; drivePath: string }, string[]>(),
};

/**
 * Commands the UI already asks for that the back end does not offer yet. They are
 * called tolerantly only (`invokeTolerant` answers null while they are missing); the
 * test that holds `commands` against the back end fails once one of them is registered,
 * so that it moves up into `commands`.
 */
export const upcomingCommands = {};

export const events = {
  download_progress: event<DownloadProgressEvent>(),
  install_event: event<InstallEvent>(),
  steamcmd_log: event<{ id: string; line: string }>(),
  steamvr_startup: event<SteamVrStartup>(),
  trackers_update: event<TrackerRecord[]>(),
  lighthouses_update: event<LighthouseRecord[]>(),
  trackers_error: event<string>(),
  mouse_control_state: event<MouseControlState>(),
  camera_event: event<{ raw: string }>(),
  install_queue: event<InstallQueueState>(),
};

type Table = typeof commands & typeof upcomingCommands;

export type CommandName = keyof typeof commands;
export type UpcomingCommandName = keyof typeof upcomingCommands;
export type AnyCommandName = keyof Table;
export type EventName = keyof typeof events;

export type ArgsOf<N extends AnyCommandName> = Table[N] extends Command<infer A, unknown> ? A : never;
export type ResultOf<N extends AnyCommandName> = Table[N] extends Command<object, infer R> ? R : never;
export type PayloadOf<E extends EventName> = (typeof events)[E] extends BridgeEventType<infer P> ? P : never;

/** The argument list after the name: optional when the command takes no required key. */
export type ArgsParam<N extends AnyCommandName> = Record<never, never> extends ArgsOf<N> ? [args?: ArgsOf<N>] : [args: ArgsOf<N>];

function namesOf<T extends object>(table: T): { readonly [K in keyof T]: K } {
  return Object.fromEntries(Object.keys(table).map((name) => [name, name])) as { readonly [K in keyof T]: K };
}

/** Command names, as the rest of the UI writes them: `invoke(cmd.get_machine_id)`. */
export const cmd = namesOf({ ...commands, ...upcomingCommands });

/** Event names: `listen(ev.install_event, …)`. */
export const ev = namesOf(events);
