import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import logo from '../assets/logo.svg';
import { desktopWindow } from '../bridge';
import { useSessionStore } from '../stores/sessionStore';

type Glyph = 'minimize' | 'maximize' | 'restore' | 'close';

// The four window glyphs, drawn here rather than taken from the icon library: the title
// bar is on the sign-in pages, which load before it.
const GLYPH_PATHS: Record<Glyph, string> = {
  minimize: 'M2 8h12',
  maximize: 'M3 3h10v10H3z',
  restore: 'M5 5h8v8H5zM3 11V3h8',
  close: 'M3 3l10 10M13 3L3 13',
};

function WindowGlyph({ glyph }: { glyph: Glyph }) {
  return (
    <svg width={14} height={14} viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth={1.5} strokeLinecap="round" aria-hidden="true">
      <path d={GLYPH_PATHS[glyph]} />
    </svg>
  );
}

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
            <WindowGlyph glyph="minimize" />
          </button>
          <button type="button" className="titlebar-button" aria-label={t('shell.window.maximize')} onClick={() => void win.toggleMaximize()}>
            <WindowGlyph glyph={maximized ? 'restore' : 'maximize'} />
          </button>
          <button type="button" className="titlebar-button close" aria-label={t('shell.window.close')} onClick={() => void win.close()}>
            <WindowGlyph glyph="close" />
          </button>
        </div>
      )}
    </header>
  );
}
