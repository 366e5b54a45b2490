import { Download, Loader2, RotateCcw, Trash2, Upload } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { LossDialog, type Loss } from '../muralix/LossDialog';
import { FilterPanel } from '../muralix/FilterPanel';
import { ItemGrid } from '../muralix/ItemGrid';
import { CATEGORIES, groupOf, STICKERS, type CategoryGroup } from '../muralix/types';
import { UsbDrawer } from '../muralix/UsbDrawer';
import { useMuralixContent } from '../muralix/useMuralixContent';

const GROUPS: readonly CategoryGroup[] = ['content', 'output'];

/** The Muralix images: categories on the left, sticker filters, the thumbnail grid, and the USB drawer. */
export default function MuralixContentPage() {
  const { t } = useTranslation();
  const page = useMuralixContent();
  const content = groupOf(page.category) === 'content';
  const allSelected = page.items.length > 0 && page.selection.size === page.items.length;
  // Both lose the operator's files: each asks first, naming them.
  const [asking, setAsking] = useState<Loss | null>(null);

  return (
    <div className="muralix">
      <nav className="muralix-nav" aria-label={t('muralix.title')}>
        {GROUPS.map((group) => (
          // Labels of groups of links, not headings: the page's first heading is its title.
          <div key={group} className="muralix-nav-group" role="group" aria-labelledby={`muralix-group-${group}`}>
            <p className="muralix-nav-title" id={`muralix-group-${group}`}>
              {t(group === 'content' ? 'muralix.group_content' : 'muralix.group_output')}
            </p>
            {CATEGORIES.filter((c) => c.group === group).map((c) => (
              <button key={c.key} type="button" className={`muralix-nav-link${page.category === c.key ? ' active' : ''}`} onClick={() => page.chooseCategory(c.key)}>
                {t(`muralix.folders.${c.key}`)}
              </button>
            ))}
          </div>
        ))}
      </nav>

      <div className="muralix-main">
        {page.banner && (
          <div className={`muralix-banner ${page.banner.type}`} role={page.banner.type === 'error' ? 'alert' : 'status'}>
            {page.banner.message}
          </div>
        )}
        <header className="page-header muralix-header">
          <div>
            <h1>{t(`muralix.folders.${page.category}`)}</h1>
            <p className="muted">
              {page.selection.size > 0
                ? t('muralix.selected_count', { count: page.selection.size, total: page.items.length })
                : t('muralix.file_count', { count: page.items.length })}
            </p>
          </div>
          <div className="muralix-actions">
            {page.items.length > 0 && (
              <button type="button" className="btn btn-small" onClick={page.toggleAll}>
                {allSelected ? t('muralix.deselect_all') : t('muralix.select_all')}
              </button>
            )}
            {page.selection.size > 0 && (
              <button type="button" className="btn btn-small btn-danger" disabled={page.busy.deletingFiles} onClick={() => setAsking('selection')}>
                {page.busy.deletingFiles ? <Loader2 size={14} className="spin" /> : <Trash2 size={14} />} {t('muralix.delete_selected')}
              </button>
            )}
            {content && page.hasDefaults && page.selection.size === 0 && (
              <button type="button" className="btn btn-small" disabled={page.busy.restoring} onClick={() => setAsking('restore')}>
                {page.busy.restoring ? <Loader2 size={14} className="spin" /> : <RotateCcw size={14} />} {t('muralix.restore_defaults')}
              </button>
            )}
            {content && (
              <button type="button" className="btn btn-small btn-primary" title={t('muralix.open_usb_import')} onClick={() => page.openDrawer('import')}>
                <Download size={14} /> {t('muralix.usb_import')}
              </button>
            )}
            <button type="button" className="btn btn-small" title={t('muralix.open_usb_export')} onClick={() => page.openDrawer('export')}>
              <Upload size={14} /> {t('muralix.usb_export')}
            </button>
          </div>
        </header>

        <div className="muralix-body">
          {page.category === STICKERS && <FilterPanel page={page} />}
          <section className="muralix-content">
            {page.loading ? (
              <p className="muted">
                <Loader2 size={14} className="spin" /> {t('muralix.loading')}
              </p>
            ) : page.items.length === 0 ? (
              <div className="page-empty muralix-empty">
                <p>{page.category === STICKERS && page.currentFilter !== null ? t('muralix.filter_empty_cta') : t('muralix.empty_folder')}</p>
                {content && (
                  <button type="button" className="btn btn-primary" onClick={() => page.openDrawer('import')}>
                    <Download size={14} /> {t('muralix.usb_import')}
                  </button>
                )}
              </div>
            ) : (
              <ItemGrid items={page.items} selection={page.selection} onToggle={page.toggle} />
            )}
          </section>
        </div>
      </div>
      <UsbDrawer page={page} />
      <LossDialog
        loss={asking}
        page={page}
        onConfirm={() => {
          setAsking(null);
          void (asking === 'restore' ? page.restore() : page.removeSelected());
        }}
        onCancel={() => setAsking(null)}
      />
    </div>
  );
}
