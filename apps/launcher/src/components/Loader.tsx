import logo from '../assets/logo.svg';

/** Full-screen loader: guard and page-load placeholder. */
export function Loader() {
  return (
    <div className="loader-screen" role="status" aria-label="Quorix" data-testid="loader">
      <div className="loader">
        <div className="loader-halo" />
        <div className="loader-frame outer" />
        <div className="loader-frame inner" />
        <img src={logo} alt="" />
      </div>
    </div>
  );
}
