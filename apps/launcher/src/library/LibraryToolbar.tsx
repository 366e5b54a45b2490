import { Search } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { LibraryFilter, LibrarySort, LibraryView } from './view';

interface Props {
  view: LibraryView;
  onChange(view: LibraryView): void;
  shown: number;
  total: number;
}

const FILTERS: readonly LibraryFilter[] = ['all', 'installed', 'updatable'];
const SORTS: readonly LibrarySort[] = ['catalogue', 'name', 'status'];

/** Search, filter and order of a long library. */
export function LibraryToolbar({ view, onChange, shown, total }: Props) {
  const { t } = useTranslation();
  return (
    <div className="library-toolbar" role="search">
      <label className="library-search">
        <Search size={15} aria-hidden />
        <input
          type="search"
          className="input"
          aria-label={t('library_view.search')}
          placeholder={t('library_view.search')}
          value={view.search}
          onChange={(e) => onChange({ ...view, search: e.target.value })}
        />
      </label>
      <div className="segmented library-filters" role="group" aria-label={t('library_view.filter')}>
        {FILTERS.map((f) => (
          <button
            key={f}
            type="button"
            aria-pressed={view.filter === f}
            onClick={() => onChange({ ...view, filter: f })}
          >
            {t(`library_view.filter_${f}`)}
          </button>
        ))}
      </div>
      <label className="library-sort">
        <span>{t('library_view.sort')}</span>
        <select className="input input-compact" value={view.sort} onChange={(e) => onChange({ ...view, sort: e.target.value as LibrarySort })}>
          {SORTS.map((s) => (
            <option key={s} value={s}>
              {t(`library_view.sort_${s}`)}
            </option>
          ))}
        </select>
      </label>
      <span className="library-count muted" aria-live="polite">
        {t('library_view.count', { count: shown, shown, total })}
      </span>
    </div>
  );
}
