import { create } from 'zustand';
import { desktopUpdater, errorText, relaunchApp } from '../bridge';

export interface UpdateState {
  available: boolean;
  version: string | null;
  notes: string | null;
  checking: boolean;
  downloading: boolean;
  progress: number;
  error: string | null;
  lastCheckedAt: Date | null;
  hasCheckedOnce: boolean;
  dismissed: boolean;
  checkNow(): Promise<void>;
  install(): Promise<void>;
  dismiss(): void;
}

/** Self-update through the desktop shell's updater; inactive where the shell offers none. */
export const useUpdateStore = create<UpdateState>()((set, get) => ({
  available: false,
  version: null,
  notes: null,
  checking: false,
  downloading: false,
  progress: 0,
  error: null,
  lastCheckedAt: null,
  hasCheckedOnce: false,
  dismissed: false,

  async checkNow() {
    const updater = desktopUpdater();
    if (!updater || get().checking) return;
    set({ checking: true, error: null });
    try {
      const update = await updater.check();
      if (update) set({ available: true, version: update.version, notes: update.notes ?? null, dismissed: false });
      else set({ available: false });
      set({ lastCheckedAt: new Date(), hasCheckedOnce: true });
    } catch (e) {
      const message = errorText(e);
      set({ error: message });
      console.error('[updater] check failed:', message);
    } finally {
      set({ checking: false });
    }
  },

  async install() {
    const updater = desktopUpdater();
    if (!updater || get().downloading) return;
    try {
      const update = await updater.check();
      if (!update) {
        set({ available: false });
        return;
      }
      set({ downloading: true, progress: 0, error: null });
      await updater.downloadAndInstall((downloaded, total) => {
        if (total && total > 0) set({ progress: Math.min(100, Math.round((downloaded / total) * 100)) });
      });
      set({ progress: 100 });
      await relaunchApp();
    } catch (e) {
      const message = errorText(e);
      set({ error: message, downloading: false });
      console.error('[updater] install failed:', message);
    }
  },

  dismiss: () => set({ dismissed: true }),
}));
