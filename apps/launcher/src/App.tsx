import { lazy, Suspense } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { KioskController } from './components/KioskController';
import { Loader } from './components/Loader';
import { ProtectedRoute } from './components/ProtectedRoute';
import { loadTexts } from './i18n';
import { SessionSync } from './session/SessionSync';

// The signed-in frame brings the request cache, the rail and the signed-in pages' texts: the
// login page loads without them. Every signed-in page renders inside it, so none shows before
// its texts are there.
const Layout = lazy(() => Promise.all([import('./components/Layout'), loadTexts('pages')]).then(([module]) => module));
const LoginPage = lazy(() => import('./pages/LoginPage'));
const RegisterPage = lazy(() => import('./pages/RegisterPage'));
const LibraryPage = lazy(() => import('./pages/LibraryPage'));
const OrganizationPage = lazy(() => import('./pages/OrganizationPage'));
const SettingsPage = lazy(() => import('./pages/SettingsPage'));
const MuralixContentPage = lazy(() => import('./pages/MuralixContentPage'));
const SoftwarePage = lazy(() => import('./pages/SoftwarePage'));
const TrackersPage = lazy(() => import('./pages/TrackersPage'));

export function App() {
  return (
    <>
      <SessionSync />
      <KioskController />
      <Suspense fallback={<Loader />}>
        <Routes>
          <Route path="/login" element={<LoginPage />} />
          <Route path="/register" element={<RegisterPage />} />
          <Route
            element={
              <ProtectedRoute>
                <Layout />
              </ProtectedRoute>
            }
          >
            <Route index element={<LibraryPage />} />
            <Route path="/organization" element={<OrganizationPage />} />
            <Route path="/settings" element={<SettingsPage />} />
            <Route path="/muralix" element={<MuralixContentPage />} />
            <Route path="/software" element={<SoftwarePage />} />
            <Route path="/trackers" element={<TrackersPage />} />
          </Route>
          <Route path="*" element={<Navigate to="/" replace />} />
        </Routes>
      </Suspense>
    </>
  );
}
