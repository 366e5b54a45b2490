// Stand-ins for the vendor packages the launcher's Software page downloads: DNP's
// hot-folder print program (a ZIP holding an MSI package that the launcher's msiexec
// stand-in understands), DNP's printer-driver archives, and Microsoft's DirectX
// redistributable, and Valve's SteamCMD archive holding the SteamCMD stand-in of sim/bin.
// Built in code at start; each is a few kilobytes at most.

import fs from 'node:fs';
import { makeZip } from './zip.js';

export const HOT_FOLDER_ZIP = 'WindowsHotFolderPrint_3.6.37_ReleaseIAM.zip';
export const HOT_FOLDER_MSI = 'HotFolderPrint-3.6.37-Release-IAM.msi';
export const HOT_FOLDER_VERSION = '3.6.37';
export const DIRECTX_REDIST = 'directx_Jun2010_redist.exe';
export const STEAMCMD_ZIP = 'steamcmd.zip';

/** The SteamCMD stand-in that the launcher's tests use too. */
const STEAMCMD_STAND_IN = new URL('../../../sim/bin/steamcmd.exe', import.meta.url);

/** A program that notes how it was started, in $QUORIX_DEMO_MARKER or $TMPDIR/<name>.txt. @param {string} name */
const markerScript = (name) => `#!/bin/sh
marker=\${QUORIX_DEMO_MARKER:-\${TMPDIR:-/tmp}/${name}.txt}
{
  printf 'program=${name}\\n'
  for arg in "$@"; do printf 'arg=%s\\n' "$arg"; done
} >> "$marker"
`;

/**
 * The MSI stand-in: what the msiexec stand-in installs (sim/bin/msiexec).
 * @param {string} version
 */
export function hotFolderMsi(version) {
  return JSON.stringify({
    ProductCode: '{6F1C2E3A-9B7D-4C1E-8A2F-3D5E7B9C1A20}',
    DisplayName: 'HotFolderPrint',
    DisplayVersion: version,
    Publisher: 'DNP Photo Imaging',
    Files: { 'HotFolderPrint.exe': markerScript('HotFolderPrint') },
  });
}

/** An INF naming the printer model it installs. @param {string} model */
const inf = (model) => `; Stand-in driver package for ${model}
[Version]
Signature="$Windows NT$"
Class=Printer
Provider=%DNP%
DriverVer=01/01/2024,1.0.0.0

[Models]
"${model}" = DNPINSTALL

[Strings]
DNP="DNP"
`;

/** @param {string} model @param {string} folder */
const driverZip = (model, folder) =>
  makeZip([
    { name: `${folder}/x64/${folder.toLowerCase()}.inf`, data: inf(model) },
    { name: `${folder}/x64/${folder.toLowerCase()}.cat`, data: 'catalog\n' },
    { name: `${folder}/README.txt`, data: `${model} driver (stand-in)\n` },
  ]);

/**
 * The redistributable unpacks itself with "/T:<folder> /Q", laying a DXSETUP.exe there
 * that notes its own run.
 */
const DIRECTX_SCRIPT = `#!/bin/sh
target=
for arg in "$@"; do case "$arg" in /T:*) target=\${arg#/T:} ;; esac; done
[ -n "$target" ] || exit 1
cat > "$target/DXSETUP.exe" <<'SETUP'
${markerScript('DXSETUP').trimEnd()}
SETUP
chmod 755 "$target/DXSETUP.exe"
`;

/** @returns {Map<string, { contentType: string, content: Buffer }>} */
export function vendorFiles() {
  const zip = 'application/zip';
  const exe = 'application/octet-stream';
  /** @type {[string, string, Buffer][]} */
  const files = [
    [HOT_FOLDER_ZIP, zip, makeZip([{ name: HOT_FOLDER_MSI, data: hotFolderMsi(HOT_FOLDER_VERSION) }])],
    [DIRECTX_REDIST, exe, Buffer.from(DIRECTX_SCRIPT)],
    ['QW410_v1.0.1.2_Driver_Windows_11_10_7a.zip', zip, driverZip('DNP QW410', 'QW410')],
    ['DS620_Driver_for_Windows_11_5.31.23.zip', zip, driverZip('DNP DS620A', 'DS620')],
    ['DS620_Driver_Win_7-8-10_v2.0.1.1.zip', zip, driverZip('DNP DS620A', 'DS620')],
    ['DS820_Driverv1.0.0.3_Windows11.zip', zip, driverZip('DNP DS820A', 'DS820')],
    ['DS820_Driver v1.0.0.2-Windows 10.zip', zip, driverZip('DNP DS820A', 'DS820')],
    ['DS-RX1_Driver_for_Windows_11_6.10.25.zip', zip, driverZip('DNP DS-RX1HS', 'DSRX1')],
    ['DS-RX1 Printer Driver 1.13.0.exe', exe, Buffer.from(markerScript('DS-RX1-Setup'))],
    [STEAMCMD_ZIP, zip, makeZip([{ name: 'steamcmd.exe', data: fs.readFileSync(STEAMCMD_STAND_IN), mode: 0o755 }])],
  ];
  return new Map(files.map(([name, contentType, content]) => [name, { contentType, content }]));
}
