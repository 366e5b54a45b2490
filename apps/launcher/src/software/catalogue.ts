import type { DnpDriverPackage } from '../commands';
import { downloadAddress } from './addresses';
import type { CatalogueEntry } from './types';

export const STEAMVR_ID = 'steamvr';
export const HOT_FOLDER_ID = 'dnp-hot-folder';
/** The id under which the printer-driver install reports its progress. */
export const DNP_DRIVERS_EVENT_ID = 'dnp-printer-drivers';

// Written with "/": Windows takes it wherever it takes "\", while the Linux back end reads
// "\" as part of a file name.
const STEAMVR_DIR = '%LOCALAPPDATA%/Quorix/SteamVR';
export const DIRECTX_REDIST = 'directx_Jun2010_redist.exe';
export const HOT_FOLDER_ZIP = 'WindowsHotFolderPrint_3.6.37_ReleaseIAM.zip';

function driverPackage(model: string, filenameWindows11: string, filenameWindows10: string): DnpDriverPackage {
  return {
    model,
    urlWindows11: downloadAddress(filenameWindows11),
    filenameWindows11,
    urlWindows10: downloadAddress(filenameWindows10),
    filenameWindows10,
  };
}

export const DNP_DRIVER_PACKAGES: DnpDriverPackage[] = [
  driverPackage('DNP QW410', 'QW410_v1.0.1.2_Driver_Windows_11_10_7a.zip', 'QW410_v1.0.1.2_Driver_Windows_11_10_7a.zip'),
  driverPackage('DNP DS620A', 'DS620_Driver_for_Windows_11_5.31.23.zip', 'DS620_Driver_Win_7-8-10_v2.0.1.1.zip'),
  driverPackage('DNP DS820A', 'DS820_Driverv1.0.0.3_Windows11.zip', 'DS820_Driver v1.0.0.2-Windows 10.zip'),
  driverPackage('DNP DS-RX1HS', 'DS-RX1_Driver_for_Windows_11_6.10.25.zip', 'DS-RX1 Printer Driver 1.13.0.exe'),
];

/** The supporting software of a venue PC, fixed in the UI. */
export const CATALOGUE: readonly CatalogueEntry[] = [
  {
    id: STEAMVR_ID,
    name: 'SteamVR',
    description: 'Runtime de réalité virtuelle pour les casques VR',
    versionCheck: { type: 'folder', param: STEAMVR_DIR },
    installer: {
      type: 'steamcmd',
      appId: '250820',
      installDir: STEAMVR_DIR,
      postInstallCmd: 'DXSETUP.exe',
      postInstallArgs: ['/silent'],
      postInstallUrl: downloadAddress(DIRECTX_REDIST) ?? undefined,
      postInstallExtract: true,
    },
    launchExeAbsolute: `${STEAMVR_DIR}/bin/win64/vrstartup.exe`,
    canUninstall: true,
  },
  {
    id: HOT_FOLDER_ID,
    name: 'DNP Hot Folder',
    description: 'Gestion des impressions automatiques DNP',
    versionCheck: { type: 'registry_uninstall', param: 'HotFolderPrint' },
    installer: {
      type: 'zip_msi',
      url: downloadAddress(HOT_FOLDER_ZIP) ?? '',
      filename: HOT_FOLDER_ZIP,
      msiPath: 'HotFolderPrint-3.6.37-Release-IAM.msi',
      args: ['/passive'],
    },
    targetVersion: '3.6.37',
    launchExeHint: 'HotFolderPrint.exe',
    canUninstall: true,
    dnpDriverPackages: DNP_DRIVER_PACKAGES,
  },
];
