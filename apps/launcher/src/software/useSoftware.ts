import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { errorText, invoke, listen } from '../bridge';
import { cmd, ev } from '../commands';
import { requireOperator } from '../kioskLock/operatorGate';
import { CATALOGUE, DNP_DRIVERS_EVENT_ID, HOT_FOLDER_ID, STEAMVR_ID } from './catalogue';
import { folderUninstall, startInstall, statusCommands } from './commands';
import {
  afterInstallEvent,
  afterProgress,
  appendLine,
  checkAll,
  DNP_DRIVERS_PREPARING,
  dnpAfterEvent,
  entryStatus,
  openPath,
} from './status';
import { isBusy, type CatalogueEntry, type DnpDriverStatus, type EntryStatus, type StartupPreferences } from './types';

type Statuses = Record<string, EntryStatus>;

/** The answer the back end gives to a second install of an item that is still installing. */
export const ALREADY_RUNNING = 'Installation déjà en cours pour ';

const entryById = (id: string) => CATALOGUE.find((e) => e.id === id);

const STARTUP_COMMANDS = {
  steamvr: { get: cmd.get_steamvr_on_startup, set: cmd.set_steamvr_on_startup },
  dnpHotFolder: { get: cmd.get_dnp_hot_folder_on_startup, set: cmd.set_dnp_hot_folder_on_startup },
} as const;

export type StartupKey = keyof StartupPreferences;

/** Which start-up switch a card carries. */
export const startupKeyOf = (entry: CatalogueEntry): StartupKey | null =>
  entry.id === STEAMVR_ID ? 'steamvr' : entry.id === HOT_FOLDER_ID ? 'dnpHotFolder' : null;

/**
 * State and actions of the Software page: each entry's status, the printer-driver row,
 * the start-up switches and the SteamCMD logs, all kept current by the install events.
 */
export function useSoftware() {
  const [statuses, setStatuses] = useState<Statuses>(() => Object.fromEntries(CATALOGUE.map((e) => [e.id, { kind: 'checking' }])));
  const [dnp, setDnp] = useState<DnpDriverStatus>({ kind: 'idle' });
  const [startup, setStartup] = useState<StartupPreferences>({ steamvr: true, dnpHotFolder: true });
  const [logs, setLogs] = useState<Record<string, string[]>>({});
  const [resetting, setResetting] = useState(false);
  // Read by a second press before the busy card is drawn: one install per entry at a time.
  const running = useRef(new Set<string>());
  const latest = useRef(statuses);
  useLayoutEffect(() => {
    latest.current = statuses;
  });

  const setStatus = useCallback((id: string, status: EntryStatus) => setStatuses((prev) => ({ ...prev, [id]: status })), []);

  const recompute = useCallback(
    async (id: string) => {
      const entry = entryById(id);
      if (entry) setStatus(id, await entryStatus(entry, statusCommands));
    },
    [setStatus],
  );

  const checkEverything = useCallback(async () => {
    setStatuses(Object.fromEntries(CATALOGUE.map((e) => [e.id, { kind: 'checking' }])));
    const result = await checkAll(CATALOGUE, statusCommands);
    setStatuses((prev) => ({ ...prev, ...result.statuses }));
    if (result.dnp) setDnp(result.dnp);
  }, []);

  useEffect(() => {
    // After the first paint: the cards show "checking" at once, the reads follow.
    const timer = setTimeout(() => void checkEverything(), 0);
    for (const key of Object.keys(STARTUP_COMMANDS) as StartupKey[]) {
      invoke(STARTUP_COMMANDS[key].get).then(
        (enabled) => setStartup((s) => ({ ...s, [key]: enabled === true })),
        (e: unknown) => console.warn(`[software] ${STARTUP_COMMANDS[key].get}: ${errorText(e)}`),
      );
    }
    return () => clearTimeout(timer);
  }, [checkEverything]);

  useEffect(() => {
    const offProgress = listen(ev.download_progress, ({ payload }) => {
      if (!entryById(payload.id)) return;
      setStatuses((prev) => ({ ...prev, [payload.id]: afterProgress(prev[payload.id], payload) }));
    });
    const offInstall = listen(ev.install_event, ({ payload }) => {
      if (payload.id === DNP_DRIVERS_EVENT_ID) {
        setDnp((prev) => dnpAfterEvent(prev, payload));
        return;
      }
      if (!entryById(payload.id)) return;
      const next = afterInstallEvent(latest.current[payload.id], payload);
      if (next === 'recompute') void recompute(payload.id);
      else if (next) setStatus(payload.id, next);
    });
    const offLog = listen(ev.steamcmd_log, ({ payload }) => {
      if (entryById(payload.id)?.installer.type !== 'steamcmd') return;
      setLogs((prev) => ({ ...prev, [payload.id]: appendLine(prev[payload.id] ?? [], payload.line) }));
    });
    return () => {
      offProgress();
      offInstall();
      offLog();
    };
  }, [recompute, setStatus]);

  const install = useCallback(
    async (entry: CatalogueEntry) => {
      if (running.current.has(entry.id)) return;
      running.current.add(entry.id);
      setStatus(entry.id, { kind: 'downloading', progress: 0 });
      try {
        await startInstall(entry);
      } catch (e) {
        const text = errorText(e);
        // Another window started this install: its events keep the card moving.
        if (text.startsWith(ALREADY_RUNNING)) setStatus(entry.id, { kind: 'downloading', progress: 0, message: text });
        else if (text !== 'cancelled') setStatus(entry.id, { kind: 'error', error: text });
      } finally {
        running.current.delete(entry.id);
      }
    },
    [setStatus],
  );

  const cancel = useCallback(async (entry: CatalogueEntry) => {
    try {
      await invoke(cmd.cancel_install, { id: entry.id });
    } catch (e) {
      console.warn(`[software] cancel ${entry.id}: ${errorText(e)}`);
    }
  }, []);

  const open = useCallback(
    async (entry: CatalogueEntry) => {
      const exePath = openPath(entry, latest.current[entry.id]);
      if (!exePath) return;
      try {
        await invoke(cmd.launch_software, { exePath });
      } catch (e) {
        setStatus(entry.id, { kind: 'error', error: errorText(e) });
      }
    },
    [setStatus],
  );

  const uninstall = useCallback(
    async (entry: CatalogueEntry) => {
      if (!(await requireOperator())) return;
      const remove = folderUninstall(entry);
      if (remove) {
        setStatus(entry.id, { kind: 'uninstalling' });
        try {
          await remove();
          await recompute(entry.id);
        } catch (e) {
          setStatus(entry.id, { kind: 'error', error: errorText(e) });
        }
        return;
      }
      const status = latest.current[entry.id];
      const uninstallString = status && 'uninstallString' in status ? status.uninstallString : undefined;
      if (!uninstallString) return;
      try {
        await invoke(cmd.run_uninstaller, { id: entry.id, uninstallString });
      } catch (e) {
        setStatus(entry.id, { kind: 'error', error: errorText(e) });
      }
    },
    [recompute, setStatus],
  );

  const installDnpDrivers = useCallback(
    async (entry: CatalogueEntry) => {
      if (!entry.dnpDriverPackages) return;
      setDnp({ kind: 'installing', message: DNP_DRIVERS_PREPARING });
      let failure: string | null = null;
      try {
        await invoke(cmd.install_dnp_printer_drivers, { packages: entry.dnpDriverPackages });
      } catch (e) {
        failure = errorText(e);
      }
      await checkEverything();
      // A command that fails before its first install event sends none: its error is the answer.
      if (failure !== null) setDnp({ kind: 'error', message: failure });
    },
    [checkEverything],
  );

  const setStartupPreference = useCallback(async (key: StartupKey, enabled: boolean) => {
    if (!(await requireOperator())) return;
    setStartup((s) => ({ ...s, [key]: enabled }));
    try {
      await invoke(STARTUP_COMMANDS[key].set, { enabled });
    } catch (e) {
      console.warn(`[software] ${STARTUP_COMMANDS[key].set}: ${errorText(e)}`);
      setStartup((s) => ({ ...s, [key]: !enabled }));
    }
  }, []);

  const resetSteamVrConfig = useCallback(async () => {
    if (!(await requireOperator())) return;
    setResetting(true);
    try {
      await invoke(cmd.reset_steamvr_config, { restart: true });
    } catch (e) {
      console.warn(`[software] reset_steamvr_config: ${errorText(e)}`);
    } finally {
      setResetting(false);
    }
  }, []);

  const toInstall = CATALOGUE.filter((e) => statuses[e.id]?.kind === 'not_installed').length;
  const checking = CATALOGUE.some((e) => statuses[e.id]?.kind === 'checking');

  return {
    entries: CATALOGUE,
    statuses,
    dnp,
    startup,
    logs,
    resetting,
    toInstall,
    checking,
    busy: (id: string) => isBusy(statuses[id]),
    checkAll: checkEverything,
    install,
    cancel,
    open,
    uninstall,
    installDnpDrivers,
    setStartupPreference,
    resetSteamVrConfig,
  };
}

export type Software = ReturnType<typeof useSoftware>;
