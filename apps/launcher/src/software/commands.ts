import { invoke } from '../bridge';
import { cmd } from '../commands';
import { api } from '../api/client';
import { STEAMVR_ID } from './catalogue';
import type { StatusCommands } from './status';
import type { CatalogueEntry } from './types';

/** The back-end reads behind the page's statuses. */
export const statusCommands = {
  softwareDetails: (displayNamePattern) => invoke(cmd.get_software_details, { displayNamePattern }),
  batchSoftwareDetails: (patterns) => invoke(cmd.batch_get_software_details, { patterns }),
  printerDriverInstalled: (driverName) => invoke(cmd.check_printer_driver_installed, { driverName }),
  batchPrinterDrivers: (drivers) => invoke(cmd.batch_check_printer_drivers, { drivers }),
  folderExists: (path) => invoke(cmd.check_folder_exists, { path }),
  dnpDriverStatus: () => invoke(cmd.get_dnp_printer_driver_status),
} satisfies StatusCommands;

export const NO_ADDRESS = 'Adresse de téléchargement non configurée : ';

/** Where the API server says a package is downloaded from. */
async function serverAddress(filename: string): Promise<string> {
  const { url } = await api.get<{ url: string }>(`/api/software/${encodeURIComponent(filename)}/download-url`);
  return url;
}

/** Starts the entry's installer; it answers once the install is over. */
export async function startInstall(entry: CatalogueEntry): Promise<void> {
  const { id, installer } = entry;
  switch (installer.type) {
    case 'exe': {
      const url = await serverAddress(installer.filename);
      await invoke(cmd.download_and_install, { id, url, filename: installer.filename, installArgs: installer.args });
      return;
    }
    case 'zip_msi':
      if (!installer.url) throw new Error(NO_ADDRESS + installer.filename);
      await invoke(cmd.download_zip_and_install_msi, {
        id,
        url: installer.url,
        filename: installer.filename,
        msiPath: installer.msiPath,
        installArgs: installer.args,
      });
      return;
    case 'zip_extract': {
      const url = await serverAddress(installer.filename);
      await invoke(cmd.download_and_extract_zip, {
        id,
        url,
        filename: installer.filename,
        extractPath: installer.extractPath,
        postInstallCmd: installer.postInstallCmd ?? null,
        postInstallArgs: installer.postInstallArgs ?? [],
      });
      return;
    }
    case 'steamcmd':
      await invoke(cmd.install_via_steamcmd, {
        id,
        appId: installer.appId,
        installDir: installer.installDir,
        postInstallCmd: installer.postInstallCmd ?? null,
        postInstallArgs: installer.postInstallArgs ?? [],
        postInstallUrl: installer.postInstallUrl ?? null,
        postInstallExtract: installer.postInstallExtract ?? false,
      });
  }
}

/**
 * Removes what the entry installed: SteamVR through its own command, a folder install by
 * its folder, a driver by name. Null for software that has its own uninstaller.
 */
export function folderUninstall(entry: CatalogueEntry): (() => Promise<null>) | null {
  const { installer, versionCheck } = entry;
  if (installer.type === 'steamcmd') {
    if (entry.id === STEAMVR_ID) return () => invoke(cmd.uninstall_steamvr, { installDir: installer.installDir });
    return () => invoke(cmd.remove_directory, { path: installer.installDir });
  }
  if (installer.type === 'zip_extract') return () => invoke(cmd.remove_directory, { path: installer.extractPath });
  if (versionCheck.type === 'printer_driver') return () => invoke(cmd.uninstall_printer_driver, { driverName: versionCheck.param });
  return null;
}
