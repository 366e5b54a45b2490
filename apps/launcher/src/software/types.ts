import type { DnpDriverPackage } from '../commands';

export type VersionCheck =
  | { type: 'registry_uninstall'; param: string }
  | { type: 'printer_driver'; param: string }
  | { type: 'folder'; param: string };

export type Installer =
  | { type: 'exe'; filename: string; args: string[] }
  | { type: 'zip_msi'; url: string; filename: string; msiPath: string; args: string[] }
  | { type: 'zip_extract'; filename: string; extractPath: string; postInstallCmd?: string; postInstallArgs?: string[] }
  | {
      type: 'steamcmd';
      appId: string;
      installDir: string;
      postInstallCmd?: string;
      postInstallArgs?: string[];
      postInstallUrl?: string;
      postInstallExtract?: boolean;
    };

/** One piece of supporting software the venue PC needs. */
export interface CatalogueEntry {
  id: string;
  name: string;
  description: string;
  versionCheck: VersionCheck;
  installer: Installer;
  targetVersion?: string;
  launchExeAbsolute?: string;
  launchExeHint?: string;
  canUninstall: boolean;
  dnpDriverPackages?: DnpDriverPackage[];
}

export interface InstalledFields {
  version: string;
  installLocation?: string;
  uninstallString?: string;
}

export type EntryStatus =
  | { kind: 'checking' }
  | ({ kind: 'installed' } & InstalledFields)
  | ({ kind: 'update_available'; targetVersion: string } & InstalledFields)
  | { kind: 'not_installed' }
  | { kind: 'downloading'; progress: number; message?: string }
  | { kind: 'installing'; progress?: number; message?: string }
  | { kind: 'uninstalling' }
  | { kind: 'error'; error: string };

export type DnpDriverStatus =
  | { kind: 'idle' }
  | { kind: 'installing'; message?: string }
  | { kind: 'done'; message: string }
  | { kind: 'error'; message: string };

export interface StartupPreferences {
  steamvr: boolean;
  dnpHotFolder: boolean;
}

export const isBusy = (s: EntryStatus | undefined) =>
  s?.kind === 'checking' || s?.kind === 'downloading' || s?.kind === 'installing' || s?.kind === 'uninstalling';

export const isPresent = (s: EntryStatus | undefined): s is Extract<EntryStatus, { kind: 'installed' | 'update_available' }> =>
  s?.kind === 'installed' || s?.kind === 'update_available';
