import type { DnpDriverInstallStatus, SoftwareDetails } from '../commands';
import type { DownloadProgressEvent, InstallEvent } from '../library/types';
import { isOlder } from './version';
import type { CatalogueEntry, DnpDriverStatus, EntryStatus, InstalledFields } from './types';

/** The back-end reads that tell whether catalogue entries are installed. */
export interface StatusCommands {
  softwareDetails(pattern: string): Promise<SoftwareDetails | null>;
  batchSoftwareDetails(patterns: string[]): Promise<Record<string, SoftwareDetails | null>>;
  printerDriverInstalled(driverName: string): Promise<boolean>;
  batchPrinterDrivers(drivers: string[]): Promise<Record<string, string>>;
  folderExists(path: string): Promise<boolean>;
  dnpDriverStatus(): Promise<DnpDriverInstallStatus | null>;
}

/** The version shown for software that is only known to be there (a driver, a folder). */
export const PRESENT_VERSION = 'installé';
export const UNKNOWN_ERROR = 'Erreur inconnue';
export const DNP_DRIVERS_DONE = 'Drivers DNP installes';
export const DNP_DRIVERS_FAILED = 'Erreur installation drivers DNP';
export const DNP_DRIVERS_PREPARING = 'Preparation des drivers DNP...';

/** An installed status, turned into an update when the entry expects a newer version. */
export function withTarget(entry: CatalogueEntry, fields: InstalledFields): EntryStatus {
  const { targetVersion } = entry;
  if (targetVersion && isOlder(fields.version, targetVersion)) return { kind: 'update_available', ...fields, targetVersion };
  return { kind: 'installed', ...fields };
}

function fromDetails(entry: CatalogueEntry, details: SoftwareDetails | null | undefined): EntryStatus {
  if (!details) return { kind: 'not_installed' };
  const fields: InstalledFields = { version: details.version };
  if (details.install_location) fields.installLocation = details.install_location;
  const uninstall = details.quiet_uninstall_string || details.uninstall_string;
  if (uninstall) fields.uninstallString = uninstall;
  return withTarget(entry, fields);
}

const fromPresence = (entry: CatalogueEntry, present: boolean): EntryStatus =>
  present ? withTarget(entry, { version: PRESENT_VERSION }) : { kind: 'not_installed' };

/** The status of one entry, read afresh; any failure reads as not installed. */
export async function entryStatus(entry: CatalogueEntry, commands: StatusCommands): Promise<EntryStatus> {
  const { type, param } = entry.versionCheck;
  try {
    if (type === 'registry_uninstall') return fromDetails(entry, await commands.softwareDetails(param));
    if (type === 'printer_driver') return fromPresence(entry, await commands.printerDriverInstalled(param));
    return fromPresence(entry, await commands.folderExists(param));
  } catch {
    return { kind: 'not_installed' };
  }
}

export interface CheckAllResult {
  statuses: Record<string, EntryStatus>;
  /** Set when the back end remembers a finished printer-driver install. */
  dnp?: DnpDriverStatus;
}

const paramsOf = (entries: readonly CatalogueEntry[], type: CatalogueEntry['versionCheck']['type']) =>
  entries.filter((e) => e.versionCheck.type === type).map((e) => e.versionCheck.param);

/** Every entry's status from the batch reads; if any read fails, every entry reads as not installed. */
export async function checkAll(entries: readonly CatalogueEntry[], commands: StatusCommands): Promise<CheckAllResult> {
  try {
    const patterns = paramsOf(entries, 'registry_uninstall');
    const folders = paramsOf(entries, 'folder');
    const [registry, drivers, present] = await Promise.all([
      patterns.length ? commands.batchSoftwareDetails(patterns) : Promise.resolve({} as Record<string, SoftwareDetails | null>),
      commands.batchPrinterDrivers(paramsOf(entries, 'printer_driver')),
      Promise.all(folders.map(async (f) => [f, await commands.folderExists(f)] as const)).then((pairs) => new Map(pairs)),
    ]);
    const statuses = Object.fromEntries(
      entries.map((entry) => {
        const { type, param } = entry.versionCheck;
        if (type === 'registry_uninstall') return [entry.id, fromDetails(entry, registry[param])];
        if (type === 'printer_driver') return [entry.id, fromPresence(entry, Object.hasOwn(drivers, param))];
        return [entry.id, fromPresence(entry, present.get(param) === true)];
      }),
    );
    const remembered = await commands.dnpDriverStatus();
    return remembered && typeof remembered === 'object' ? { statuses, dnp: { kind: 'done', message: remembered.message } } : { statuses };
  } catch {
    return { statuses: Object.fromEntries(entries.map((e) => [e.id, { kind: 'not_installed' }])) };
  }
}

/** The program the Open button starts, or null when there is none to start. */
export function openPath(entry: CatalogueEntry, status: EntryStatus | undefined): string | null {
  if (entry.launchExeAbsolute) return entry.launchExeAbsolute;
  const location = status && 'installLocation' in status ? status.installLocation : undefined;
  if (!entry.launchExeHint || !location) return null;
  if (location.endsWith('\\') || location.endsWith('/')) return location + entry.launchExeHint;
  // A Windows location takes a backslash; a location written with "/" keeps to it.
  const separator = location.includes('/') && !location.includes('\\') ? '/' : '\\';
  return `${location}${separator}${entry.launchExeHint}`;
}

/** A download step: installing stays installing while its progress moves. */
export function afterProgress(previous: EntryStatus | undefined, event: DownloadProgressEvent): EntryStatus {
  const kind = previous?.kind === 'installing' ? 'installing' : 'downloading';
  const keptMessage = previous && 'message' in previous ? previous.message : undefined;
  const message = event.message ?? keptMessage;
  return message === undefined ? { kind, progress: event.percent } : { kind, progress: event.percent, message };
}

/** What an install event does to its entry: a new status, or "recompute" to read it afresh. */
export function afterInstallEvent(previous: EntryStatus | undefined, event: InstallEvent): EntryStatus | 'recompute' | null {
  switch (event.status) {
    case 'downloading': {
      const progress = previous?.kind === 'downloading' ? previous.progress : 0;
      return event.message ? { kind: 'downloading', progress, message: event.message } : { kind: 'downloading', progress };
    }
    case 'installing': {
      const message = event.message ?? (previous && 'message' in previous ? previous.message : undefined);
      return message === undefined ? { kind: 'installing' } : { kind: 'installing', message };
    }
    case 'done':
    case 'cancelled':
      return 'recompute';
    case 'error':
      return { kind: 'error', error: event.message || UNKNOWN_ERROR };
    default:
      return null;
  }
}

/** The printer-driver install's own events. */
export function dnpAfterEvent(previous: DnpDriverStatus, event: InstallEvent): DnpDriverStatus {
  switch (event.status) {
    case 'installing':
      return event.message ? { kind: 'installing', message: event.message } : { kind: 'installing' };
    case 'done':
      return { kind: 'done', message: event.message || DNP_DRIVERS_DONE };
    case 'error':
      return { kind: 'error', message: event.message || DNP_DRIVERS_FAILED };
    default:
      return previous;
  }
}

/** The last `limit` lines, with one more. */
export function appendLine(lines: readonly string[], line: string, limit = 200): string[] {
  const next = [...lines, line];
  return next.length > limit ? next.slice(next.length - limit) : next;
}
