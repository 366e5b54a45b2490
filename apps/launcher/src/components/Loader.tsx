import logo from '../assets/logo.svg';
import { TitleBar } from './TitleBar';

/**
 * Full-screen loader: guard and page-load placeholder. The title bar stays above it, so that
 * the desktop window can still be moved or closed whatever keeps the loader up.
 */
export function Loader() {
  return (
    <div className="app-frame">
      <TitleBar />
      <div className="loader-screen" role="status" aria-label="Quorix" data-testid="loader">
        <div className="loader">
          <div className="loader-halo" />
          <div className="loader-frame outer" />
          <div className="loader-frame inner" />
          <img src={logo} alt="" />
        </div>
      </div>
    </div>
  );
}
