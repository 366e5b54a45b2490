import { Copy, Minus, Square, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import logo from '../assets/logo.svg';
import { desktopWindow } from '../bridge';
import { useSessionStore } from '../stores/sessionStore';

/** The launcher's own 32-pixel title bar; window buttons appear where the shell can act on them. */
export function TitleBar() {
  const { t } = useTranslation();
  const kiosk = useSessionStore((s) => s.isKioskMode);
  const win = desktopWindow();
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    if (!win) return;
    const sync = () => setMaximized(window.outerWidth >= screen.availWidth && window.outerHeight >= screen.availHeight);
    sync();
    window.addEventListener('resize', sync);
    return () => window.removeEventListener('resize', sync);
  }, [win]);

  if (kiosk) return null;

  return (
    <header className="titlebar">
      <div
        className="titlebar-title"
        onMouseDown={(e) => {
          if (e.button === 0 && e.detail === 1) void win?.startDrag();
        }}
        onDoubleClick={() => void win?.toggleMaximize()}
      >
        <img src={logo} alt="" />
        {t('shell.product')}
      </div>
      {win && (
        <div className="titlebar-buttons">
          <button type="button" className="titlebar-button" aria-label={t('shell.window.minimize')} onClick={() => void win.minimize()}>
            <Minus size={14} />
          </button>
          <button type="button" className="titlebar-button" aria-label={t('shell.window.maximize')} onClick={() => void win.toggleMaximize()}>
            {maximized ? <Copy size={12} /> : <Square size={12} />}
          </button>
          <button type="button" className="titlebar-button close" aria-label={t('shell.window.close')} onClick={() => void win.close()}>
            <X size={15} />
          </button>
        </div>
      )}
    </header>
  );
}
