import type { ReactNode } from 'react';
import { Navigate, useLocation } from 'react-router-dom';
import { useSession } from '../session/useSession';
import { Loader } from './Loader';

/** Signed-in routes: loader while the session is settling, the login page when there is none. */
export function ProtectedRoute({ children }: { children: ReactNode }) {
  const { isLoading, isAuthenticated } = useSession();
  const location = useLocation();
  if (isLoading) return <Loader />;
  // Keyed by the location: a navigation back here while the redirect is still pending
  // (kiosk mode at start goes to "/") must redirect again, not leave an empty page.
  if (!isAuthenticated) return <Navigate key={location.key} to="/login" replace />;
  return <>{children}</>;
}
