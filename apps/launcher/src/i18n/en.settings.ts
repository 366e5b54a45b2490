// Texts of the Settings page's own sections, the download queue, the banners and what offline hides.
export const enSettings = {
  settings_texts: {
    edit: 'Edit',
    save: 'Save',
    cancel: 'Cancel',
    rename_failed: 'Error while renaming the organization',
    regenerate_failed: 'Error while regenerating the code',
    updates: 'Updates',
    up_to_date: 'Up to date',
    available: 'v{{version}} available',
    install: 'Install',
    check: 'Check',
    checking: 'Checking…',
    startup: 'Start-up',
    current_session: 'Current session',
    kiosk_mode: 'Kiosk mode',
    kiosk_mode_description: 'Full screen, navigation locked. Leave with Ctrl+Shift+K.',
    sign_out: 'Sign out',
    sign_out_offline: 'Cannot sign out while offline',
  },
  update_status: {
    error: 'Error: {{message}}',
    downloading: 'Downloading… {{progress}}%',
    checking: 'Looking for a new version…',
    ready: 'Version {{version}} ready to install. The app will restart after installing.',
    last_checked: 'Last checked: {{time}}',
    idle: 'Checks online whether there is a new version of the launcher.',
  },
  startup_options: {
    windows: { label: 'Start with Windows', description: 'Starts the application automatically when Windows starts.' },
    kiosk: { label: 'Kiosk mode at start-up', description: 'Turns kiosk mode on at every start.' },
    steamvr: { label: 'Start SteamVR at start-up', description: 'Starts SteamVR when the launcher starts, to enable the trackers.' },
    steamvr_hidden: {
      label: 'Start SteamVR hidden',
      description: 'Hides the SteamVR (status) window. SteamVR runs in the background with no visible interface — ideal in kiosk mode.',
    },
    dnp_hot_folder: { label: 'Start DNP Hot Folder at start-up', description: 'Starts DNP Hot Folder when the launcher starts, for printing.' },
    mouse_control: {
      label: 'Turn on mouse control at start-up',
      description: 'Turns mouse control on as soon as a connected tracker and a screen calibration are available.',
    },
  },
  downloads: {
    title: 'Downloads',
    parallel: 'Downloads at once',
    limit: 'Maximum rate (KiB/s, 0 = unlimited)',
    save: 'Save',
    saved: 'Saved',
    invalid_parallel: 'Invalid number of downloads at once (1 to 4): ',
    invalid_limit: 'Invalid rate limit (0 to 10000000 KiB/s): ',
  },
  queue: {
    waiting: 'Waiting (no. {{position}})',
    to_front: 'Move to the front',
    cancel: 'Remove from the queue',
  },
  banners: {
    offline: 'Offline mode — cached data',
  },
  offline: {
    members_unavailable: 'The members cannot be shown offline: they load again once the server is back.',
  },
  sizes: {
    bytes: '{{value}} B',
    kib: '{{value}} KB',
    mib: '{{value}} MB',
  },
};
