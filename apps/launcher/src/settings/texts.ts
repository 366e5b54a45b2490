import i18n from 'i18next';
import { liveTexts } from '../i18n/liveTexts';

// The Settings page's own texts, in the page's language at each use.

export const TEXTS = Object.assign(
  liveTexts('settings_texts', {
    edit: 'edit',
    save: 'save',
    cancel: 'cancel',
    renameFailed: 'rename_failed',
    regenerateFailed: 'regenerate_failed',
    updates: 'updates',
    upToDate: 'up_to_date',
    install: 'install',
    check: 'check',
    checking: 'checking',
    startup: 'startup',
    currentSession: 'current_session',
    kioskMode: 'kiosk_mode',
    kioskModeDescription: 'kiosk_mode_description',
    signOut: 'sign_out',
    signOutOffline: 'sign_out_offline',
  }),
  { available: (version: string) => i18n.t('settings_texts.available', { version }) },
);

/** The update status line, by priority. */
export const UPDATE_STATUS = Object.assign(liveTexts('update_status', { checking: 'checking', idle: 'idle' }), {
  error: (message: string) => i18n.t('update_status.error', { message }),
  downloading: (progress: number) => i18n.t('update_status.downloading', { progress }),
  ready: (version: string) => i18n.t('update_status.ready', { version }),
  lastChecked: (time: string) => i18n.t('update_status.last_checked', { time }),
});
