import i18n from 'i18next';
import { liveTexts } from '../i18n/liveTexts';

// Texts of the Software page, in the page's language at each use.

export const BADGE = liveTexts('software_texts.badge', {
  checking: 'checking',
  installed: 'installed',
  update: 'update',
  notInstalled: 'not_installed',
  installing: 'installing',
  uninstalling: 'uninstalling',
  error: 'error',
});

export const CARD = liveTexts('software_texts.card', {
  cancel: 'cancel',
  cancelTitle: 'cancel_title',
  update: 'update',
  reset: 'reset',
  resetting: 'resetting',
  resetTitle: 'reset_title',
  startupLabel: 'startup_label',
  startupDescription: 'startup_description',
  downloading: 'downloading',
});

export const DNP_ROW = liveTexts('software_texts.dnp', {
  title: 'title',
  hint: 'hint',
  running: 'running',
  reinstall: 'reinstall',
  install: 'install',
});

export const STEAMCMD_LOG = Object.assign(
  liveTexts('software_texts.steamcmd_log', { copy: 'copy', copyTitle: 'copy_title', note: 'note', waiting: 'waiting' }),
  { header: (count: number) => i18n.t('software_texts.steamcmd_log.header', { count }) },
);

export const DIAGNOSTIC = liveTexts('software_texts', { noResult: 'no_result' });

export const CAMERA = Object.assign(
  liveTexts('camera', {
    title: 'title',
    subtitle: 'subtitle',
    noFolder: 'no_folder',
    choose: 'choose',
    pickerTitle: 'picker_title',
    unknownError: 'unknown_error',
    supports: 'supports',
    activateOnce: 'activate_once',
    activateNow: 'activate_now',
    preinstalled: 'preinstalled',
    tutorial: 'tutorial',
    notCompatible: 'not_compatible',
    unknownModel: 'unknown_model',
    compatibleModels: 'compatible_models',
    toolLaunched: 'tool_launched',
    toolMissing: 'tool_missing',
    lastPhoto: 'last_photo',
  }),
  {
    status: liveTexts('camera.status', {
      connected: 'connected',
      waiting: 'waiting',
      starting: 'starting',
      error: 'error',
      session_ended: 'session_ended',
      idle: 'idle',
    }),
    wifi: liveTexts('camera.wifi', {
      discovering: 'discovering',
      suspended: 'suspended',
      connected: 'connected',
      unknownError: 'unknown_error',
    }),
    models: liveTexts('camera.models', {
      title: 'title',
      note: 'note',
      activationRequired: 'activation_required',
      preinstalled: 'preinstalled',
      guideTitle: 'guide_title',
      pdf: 'pdf',
      download: 'download',
      close: 'close',
    }),
  },
);
