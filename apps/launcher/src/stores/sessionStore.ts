import { create } from 'zustand';
import type { Organization } from '../api/types';

export interface SessionUser {
  id: string;
  email: string;
  name: string;
  created_at: string;
}

/** Start-up restore: pending until the sign-in library has answered, ready once the restore ended. */
export type BootState = 'pending' | 'restoring' | 'ready';

interface SessionState {
  user: SessionUser | null;
  organization: Organization | null;
  isOffline: boolean;
  isKioskMode: boolean;
  kioskOnStartup: boolean;
  pendingCalibration: number | null;
  boot: BootState;
  /** The sign-in library's report last brought into this store (by identity). */
  appliedReport: unknown;
  setUser(user: SessionUser | null): void;
  setOrganization(organization: Organization | null): void;
  setIsOffline(offline: boolean): void;
  setIsKioskMode(kiosk: boolean): void;
  setKioskOnStartup(enabled: boolean): void;
  requestCalibration(trackerIndex: number): void;
  consumeCalibrationRequest(): number | null;
  setBoot(boot: BootState): void;
  setAppliedReport(report: unknown): void;
  logout(): void;
}

export const useSessionStore = create<SessionState>()((set, get) => ({
  user: null,
  organization: null,
  isOffline: false,
  isKioskMode: false,
  kioskOnStartup: false,
  pendingCalibration: null,
  boot: 'pending',
  appliedReport: undefined,
  setUser: (user) => set({ user }),
  setOrganization: (organization) => set({ organization }),
  setIsOffline: (isOffline) => set({ isOffline }),
  setIsKioskMode: (isKioskMode) => set({ isKioskMode }),
  setKioskOnStartup: (kioskOnStartup) => set({ kioskOnStartup }),
  requestCalibration: (trackerIndex) => set({ pendingCalibration: trackerIndex }),
  consumeCalibrationRequest: () => {
    const pending = get().pendingCalibration;
    set({ pendingCalibration: null });
    return pending;
  },
  setBoot: (boot) => set({ boot }),
  setAppliedReport: (appliedReport) => set({ appliedReport }),
  logout: () => set({ user: null, organization: null, isOffline: false }),
}));
