import { HardDrive, Loader2, RefreshCw, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { ItemGrid } from './ItemGrid';
import { STICKERS } from './types';
import type { MuralixContent } from './useMuralixContent';

/** The right-hand drawer: choose a drive, then pick its images to import, or copy the selection to it. */
export function UsbDrawer({ page }: { page: MuralixContent }) {
  const { t } = useTranslation();
  if (!page.drawer) return null;
  const importing = page.drawer === 'import';
  const target =
    page.category === STICKERS && page.importFilter !== '' ? page.importFilter : t(`muralix.folders.${page.category}`);

  return (
    <div className="muralix-drawer" role="dialog" aria-label={t(importing ? 'muralix.import_drawer_title' : 'muralix.export_drawer_title')}>
      <header className="muralix-drawer-head">
        <h2>{t(importing ? 'muralix.import_drawer_title' : 'muralix.export_drawer_title')}</h2>
        <button type="button" className="btn btn-small btn-ghost" aria-label={t('muralix.close')} title={t('muralix.close')} onClick={page.closeDrawer}>
          <X size={16} />
        </button>
      </header>

      <section className="muralix-drawer-section">
        <div className="row">
          <h3>{t('muralix.select_drive')}</h3>
          <button type="button" className="btn btn-small btn-ghost" title={t('muralix.refresh_drives')} aria-label={t('muralix.refresh_drives')} onClick={() => void page.refreshDrives()} disabled={page.drivesLoading}>
            <RefreshCw size={14} className={page.drivesLoading ? 'spin' : undefined} />
          </button>
        </div>
        {!page.drivesLoading && page.drives.length === 0 && <p className="muted">{t('muralix.no_usb')}</p>}
        <div className="muralix-drives">
          {page.drives.map((d) => (
            <button key={d.path} type="button" className={`muralix-drive${page.drive === d.path ? ' active' : ''}`} onClick={() => void page.chooseDrive(d.path)}>
              <HardDrive size={16} />
              <span>{d.label}</span>
            </button>
          ))}
        </div>
      </section>

      {importing ? (
        <>
          {page.category === STICKERS && (
            <label className="field muralix-drawer-section">
              <span className="field-label">{t('muralix.filter_label')}</span>
              <select className="select" value={page.importFilter} onChange={(e) => page.setImportFilter(e.target.value)}>
                <option value="">{t('muralix.root_filter')}</option>
                {page.filters.map((f) => (
                  <option key={f.name} value={f.name}>
                    {f.name}
                  </option>
                ))}
              </select>
            </label>
          )}
          {page.drive && (
            <section className="muralix-drawer-section muralix-drawer-images">
              {page.usbLoading ? (
                <p className="muted">
                  <Loader2 size={14} className="spin" /> {t('muralix.scanning')}
                </p>
              ) : page.usbImages.length === 0 ? (
                <p className="muted">{t('muralix.no_images_on_drive')}</p>
              ) : (
                <>
                  <div className="row">
                    <span className="muted">{t('muralix.usb_file_count', { count: page.usbImages.length })}</span>
                    <button type="button" className="btn btn-small btn-ghost" onClick={page.toggleAllUsb}>
                      {page.usbSelection.size === page.usbImages.length ? t('muralix.deselect_all') : t('muralix.select_all')}
                    </button>
                  </div>
                  <ItemGrid items={page.usbImages} selection={page.usbSelection} onToggle={page.toggleUsb} showDefaults={false} />
                </>
              )}
            </section>
          )}
          <footer className="muralix-drawer-foot">
            <button type="button" className="btn btn-primary" disabled={page.usbSelection.size === 0 || page.busy.importing} onClick={() => void page.importSelected()}>
              {page.busy.importing ? <Loader2 size={14} className="spin" /> : null}
              {page.busy.importing ? t('muralix.importing') : t('muralix.import_count_into', { count: page.usbSelection.size, target })}
            </button>
          </footer>
        </>
      ) : (
        <>
          <p className="muted muralix-drawer-section">{t('muralix.export_drive_hint')}</p>
          <footer className="muralix-drawer-foot">
            <button type="button" className="btn btn-primary" disabled={!page.drive || page.selection.size === 0 || page.busy.exporting} onClick={() => void page.exportSelected()}>
              {page.busy.exporting ? <Loader2 size={14} className="spin" /> : null}
              {page.busy.exporting ? t('muralix.exporting') : t('muralix.export_count', { count: page.selection.size })}
            </button>
          </footer>
        </>
      )}
    </div>
  );
}
