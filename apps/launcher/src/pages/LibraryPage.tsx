import { CloudOff, LoaderCircle, RefreshCw, WifiOff } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useCallback, useMemo, useState } from 'react';
import { GameCard } from '../library/GameCard';
import { LibraryToolbar } from '../library/LibraryToolbar';
import type { Game } from '../library/types';
import { useLibrary } from '../library/useLibrary';
import { DEFAULT_VIEW, visibleGames } from '../library/view';
import { useSessionStore } from '../stores/sessionStore';

/** Start page: the organization's games on this machine, or the installed ones while offline. */
export default function LibraryPage() {
  const { t } = useTranslation();
  const kiosk = useSessionStore((s) => s.isKioskMode);
  const library = useLibrary();
  const { games, offline, statuses, manifests } = library;
  const [view, setView] = useState(DEFAULT_VIEW);
  const shown = useMemo(() => visibleGames(games, statuses, view), [games, statuses, view]);
  // Stable actions keep the cards from being drawn again on every keystroke of the search.
  const { installVersion, launch, uninstall, cancel } = library;
  const onInstallVersion = useCallback((g: Game, v: string) => void installVersion(g, v), [installVersion]);
  const onLaunch = useCallback((g: Game, exe: string) => void launch(g, exe), [launch]);
  const onUninstall = useCallback((g: Game) => void uninstall(g), [uninstall]);
  const onCancel = useCallback((g: Game) => void cancel(g), [cancel]);

  if (library.loading) {
    return (
      <div className="page-spinner" role="status" aria-label={t('library.title')}>
        <LoaderCircle size={32} className="spin" />
      </div>
    );
  }

  return (
    <div className="library">
      <header className="library-header">
        <div>
          <h1>{t('library.title')}</h1>
          {offline && (
            <p className="library-offline" role="status">
              <WifiOff size={15} />
              {t('library.offline_mode')}
            </p>
          )}
        </div>
        <div className="library-tools">
          <label className="switch">
            <span>{t('library.kiosk_mode')}</span>
            <input type="checkbox" role="switch" checked={kiosk} onChange={(e) => void library.setKiosk(e.target.checked)} />
            <span className="switch-track" aria-hidden />
          </label>
          <button type="button" className="btn" disabled={library.refreshing} onClick={() => void library.onRefresh()}>
            <RefreshCw size={15} className={library.refreshing ? 'spin' : undefined} />
            {t('library.refresh')}
          </button>
        </div>
      </header>

      {games.length === 0 ? (
        offline ? (
          <div className="library-empty">
            <CloudOff size={40} />
            <p>{t('library.no_games_local')}</p>
            <p className="muted">{t('library.reconnect_hint')}</p>
          </div>
        ) : (
          <div className="library-empty">
            <p>{t('library.no_games')}</p>
          </div>
        )
      ) : (
        <>
          <LibraryToolbar view={view} onChange={setView} shown={shown.length} total={games.length} />
          {shown.length === 0 && <p className="library-empty muted">{t('library_view.no_match')}</p>}
        <div className="game-grid">
          {shown.map((game) => (
            <GameCard
              key={game.id}
              game={game}
              status={statuses[game.id]}
              manifest={manifests[game.id] ?? null}
              offline={offline}
              launching={library.launching.has(game.id)}
              running={library.isRunning(game.id)}
              onInstall={library.install}
              onInstallVersion={onInstallVersion}
              onLaunch={onLaunch}
              onUninstall={onUninstall}
              onCancel={onCancel}
            />
          ))}
        </div>
        </>
      )}
    </div>
  );
}
