import { QueryClientProvider } from '@tanstack/react-query';
import { LazyMotion } from 'motion/react';
import { useEffect } from 'react';
import { Outlet } from 'react-router-dom';
import { queryClient } from '../api/queryClient';
import { desktopUpdater } from '../bridge';
import { useConnectivityMonitor } from '../connectivity/useConnectivityMonitor';
import { KioskPageGate } from '../kioskLock/KioskPageGate';
import { OperatorPinDialog } from '../kioskLock/OperatorPinDialog';
import { useSessionStore } from '../stores/sessionStore';
import { useUpdateStore } from '../stores/updateStore';
import { CalibrationGlobal } from './CalibrationGlobal';
import { NavRail } from './NavRail';
import { OfflineBanner } from './OfflineBanner';
import { SteamVrBanner } from './SteamVrBanner';
import { TitleBar } from './TitleBar';
import { TrackerStatusStrip } from './TrackerStatusStrip';
import { UpdateBanner } from './UpdateBanner';

const FIRST_UPDATE_CHECK_DELAY_MS = 3000;
const loadMotionFeatures = () => import('../motionFeatures').then((module) => module.default);

function useFirstUpdateCheck() {
  useEffect(() => {
    if (!desktopUpdater()) return;
    const timer = setTimeout(() => {
      const { hasCheckedOnce, checking, checkNow } = useUpdateStore.getState();
      if (!hasCheckedOnce && !checking) void checkNow();
    }, FIRST_UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
}

/** Frame of every signed-in page, with their request cache. In kiosk mode only the rail and the page remain,
 * and a page other than the Library asks for the operator PIN first. */
export default function Layout() {
  const kiosk = useSessionStore((s) => s.isKioskMode);
  useConnectivityMonitor();
  useFirstUpdateCheck();

  return (
    <QueryClientProvider client={queryClient}>
      <LazyMotion features={loadMotionFeatures} strict>
        <div className="app-frame">
          <TitleBar />
          {!kiosk && (
            <>
              <OfflineBanner />
              <UpdateBanner />
              <SteamVrBanner />
              <CalibrationGlobal />
            </>
          )}
          <div className="layout-body">
            <NavRail />
            <main className="page">
              <KioskPageGate>
                <Outlet />
              </KioskPageGate>
            </main>
          </div>
          {!kiosk && <TrackerStatusStrip />}
          <OperatorPinDialog />
        </div>
      </LazyMotion>
    </QueryClientProvider>
  );
}
