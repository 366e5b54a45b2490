import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import i18n from 'i18next';
import { domAnimation, LazyMotion } from 'motion/react';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cmd } from '../commands';
import { en } from '../i18n/en';
import { installFakeShell, type Answers } from '../testing/fakeShell';
import SoftwarePage from './SoftwarePage';

const SLOW = 30_000;
const HOT_FOLDER = {
  version: '3.6.30',
  install_location: '/opt/HotFolderPrint',
  uninstall_string: 'MsiExec.exe /I{0000}',
  quiet_uninstall_string: 'MsiExec.exe /X{0000} /qn',
};

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  cleanup();
  delete window.quorix;
});

/** The camera watcher, stopped, and why if it knows. */
const stoppedWatcher = (error: string | null) => ({
  running: false,
  status: 'idle' as const,
  save_folder: '/photos',
  device_description: null,
  port_name: null,
  device_sub_type: null,
  error,
});

/** A machine with the older hot-folder release and no SteamVR, whose SteamCMD install answers `steamcmd`; `more` adds answers. */
function machine(steamcmd: () => Promise<null>, more: Answers = {}) {
  return installFakeShell({
    answers: {
      check_folder_exists: () => false,
      batch_get_software_details: () => ({ HotFolderPrint: HOT_FOLDER }),
      get_software_details: () => HOT_FOLDER,
      batch_check_printer_drivers: () => ({}),
      get_dnp_printer_driver_status: () => null,
      get_steamvr_on_startup: () => true,
      get_dnp_hot_folder_on_startup: () => false,
      set_dnp_hot_folder_on_startup: () => {
        throw 'Accès refusé';
      },
      install_via_steamcmd: steamcmd,
      run_uninstaller: () => null,
      camera_watcher_status: () => stoppedWatcher(null),
      camera_wifi_status: () => ({ running: false, status: 'idle', model: null, ip: null, error: null }),
      ...more,
    },
  });
}

function renderPage() {
  render(
    <LazyMotion features={domAnimation}>
      <SoftwarePage />
    </LazyMotion>,
  );
}

const card = (name: string) => within(screen.getByRole('article', { name }));

describe('Software page', () => {
  it(
    'starts one SteamCMD install however often Install is pressed, and offers the older hot folder as an update',
    async () => {
      vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      const shell = machine(() => new Promise<null>(() => undefined));
      renderPage();
      await card('DNP Hot Folder').findByText('3.6.30 -> 3.6.37');
      expect(card('DNP Hot Folder').getByRole('button', { name: 'Update' })).toBeTruthy();
      const install = await card('SteamVR').findByRole('button', { name: 'Install' });
      act(() => {
        fireEvent.click(install);
        fireEvent.click(install);
      });
      await card('SteamVR').findByRole('button', { name: 'Cancel' });
      expect(shell.calls.filter(([name]) => name === cmd.install_via_steamcmd)).toEqual([
        [
          cmd.install_via_steamcmd,
          {
            id: 'steamvr',
            appId: '250820',
            installDir: '%LOCALAPPDATA%/Quorix/SteamVR',
            postInstallCmd: 'DXSETUP.exe',
            postInstallArgs: ['/silent'],
            postInstallUrl: expect.stringMatching(/\/directx_Jun2010_redist\.exe$/),
            postInstallExtract: true,
          },
        ],
      ]);

      // A start-up switch that the back end refuses goes back.
      const startup = card('DNP Hot Folder').getByRole('switch');
      expect(startup.getAttribute('aria-checked')).toBe('false');
      fireEvent.click(startup);
      await waitFor(() => expect(shell.called(cmd.set_dnp_hot_folder_on_startup)).toBe(1));
      await waitFor(() => expect(startup.getAttribute('aria-checked')).toBe('false'));

      // The hot folder goes through its quiet uninstall string.
      fireEvent.click(card('DNP Hot Folder').getByRole('button', { name: 'Uninstall' }));
      const dialog = await screen.findByRole('alertdialog', { name: 'Uninstall "DNP Hot Folder"?' });
      fireEvent.click(within(dialog).getByRole('button', { name: 'Uninstall' }));
      await waitFor(() =>
        expect(shell.calls.filter(([name]) => name === cmd.run_uninstaller)).toEqual([
          [cmd.run_uninstaller, { id: 'dnp-hot-folder', uninstallString: 'MsiExec.exe /X{0000} /qn' }],
        ]),
      );
    },
    SLOW,
  );

  it(
    'keeps following an install that another window started, and reports a missing download address',
    async () => {
      machine(() => Promise.reject('Installation déjà en cours pour steamvr'));
      renderPage();
      fireEvent.click(await card('SteamVR').findByRole('button', { name: 'Install' }));
      await card('SteamVR').findByText('Installation déjà en cours pour steamvr');
      expect(card('SteamVR').queryByRole('alert')).toBeNull();
      expect(card('SteamVR').getByRole('button', { name: 'Cancel' })).toBeTruthy();

      fireEvent.click(await card('DNP Hot Folder').findByRole('button', { name: 'Update' }));
      const error = await card('DNP Hot Folder').findByRole('alert');
      expect(error.textContent).toBe('Adresse de téléchargement non configurée : WindowsHotFolderPrint_3.6.37_ReleaseIAM.zip');
    },
    SLOW,
  );

  it(
    'shows why the DNP drivers failed when the command fails before any install event',
    async () => {
      machine(() => Promise.resolve(null), {
        install_dnp_printer_drivers: () => Promise.reject('Dossier temporaire introuvable'),
      });
      renderPage();
      fireEvent.click(await card('DNP Hot Folder').findByRole('button', { name: 'Install' }));
      await card('DNP Hot Folder').findByText('Dossier temporaire introuvable');
      expect(card('DNP Hot Folder').queryByRole('button', { name: 'Installation...' })).toBeNull();
      expect(card('DNP Hot Folder').getByRole('button', { name: 'Install' })).toHaveProperty('disabled', false);
    },
    SLOW,
  );

  it(
    'says that SteamVR goes with its configuration and tracker roles, and stays busy until it has gone',
    async () => {
      let finish: (value: null) => void = () => undefined;
      const shell = machine(() => Promise.resolve(null), {
        check_folder_exists: () => true,
        uninstall_steamvr: () => new Promise<null>((resolve) => (finish = resolve)),
      });
      renderPage();
      fireEvent.click(await card('SteamVR').findByRole('button', { name: 'Uninstall' }));
      const dialog = await screen.findByRole('alertdialog', { name: 'Uninstall "SteamVR"?' });
      expect(dialog.textContent).toContain(en.steamvr_uninstall.description);
      fireEvent.click(within(dialog).getByRole('button', { name: 'Uninstall' }));
      await waitFor(() => expect(shell.called(cmd.uninstall_steamvr)).toBe(1));
      expect(within(dialog).getByRole('button', { name: '…' })).toHaveProperty('disabled', true);
      await act(async () => finish(null));
      await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    },
    SLOW,
  );

  it.each([
    ['no known reason', null, en.camera_stopped.reason_unknown],
    ['the failure that stopped it', 'EDSDK introuvable', 'The camera watcher stopped: EDSDK introuvable'],
  ])('says why the camera watcher is stopped (%s) and starts it again', async (_, error, reason) => {
    const shell = machine(() => Promise.resolve(null), {
      camera_watcher_status: () => stoppedWatcher(error),
      camera_watcher_start: () => null,
    });
    renderPage();
    const camera = within(screen.getByRole('region', { name: 'Canon camera connection' }));
    await camera.findByText('/photos');
    await camera.findByText(reason);
    fireEvent.click(camera.getByRole('button', { name: 'Start' }));
    await waitFor(() => expect(shell.calls.filter(([name]) => name === cmd.camera_watcher_start)).toEqual([[cmd.camera_watcher_start, { saveFolder: '/photos' }]]));
  });
});
