import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../bridge';
import { muralixCommands as commands } from './commands';
import { STICKERS, type Banner, type CategoryKey, type ContentItem, type FilterItem, type UsbDrive } from './types';
import { allOrNone, deleteSelected, loadFilters, loadView, renameTarget, toggled } from './views';

const BANNER_MS = 4000;

export type Drawer = 'import' | 'export' | null;

/** State and actions of the Muralix content page; nothing is kept across visits. */
export function useMuralixContent() {
  const { t } = useTranslation();
  const [category, setCategory] = useState<CategoryKey>('backgrounds');
  const [items, setItems] = useState<ContentItem[]>([]);
  const [loading, setLoading] = useState(false);
  const [hasDefaults, setHasDefaults] = useState(false);
  const [cameraFolder, setCameraFolder] = useState<string | null>(null);
  const [selection, setSelection] = useState<ReadonlySet<string>>(new Set());
  const [filters, setFilters] = useState<FilterItem[]>([]);
  const [rootCount, setRootCount] = useState(0);
  const [currentFilter, setCurrentFilter] = useState<string | null>(null);
  const [banner, setBannerState] = useState<Banner | null>(null);
  const [drawer, setDrawer] = useState<Drawer>(null);
  const [drives, setDrives] = useState<UsbDrive[]>([]);
  const [drivesLoading, setDrivesLoading] = useState(false);
  const [drive, setDrive] = useState<string | null>(null);
  const [usbImages, setUsbImages] = useState<ContentItem[]>([]);
  const [usbLoading, setUsbLoading] = useState(false);
  const [usbSelection, setUsbSelection] = useState<ReadonlySet<string>>(new Set());
  const [importFilter, setImportFilter] = useState('');
  const [busy, setBusy] = useState({ importing: false, exporting: false, deletingFiles: false, restoring: false });

  // A slow listing must not overwrite the view the operator has moved on to.
  const viewRequest = useRef(0);
  const bannerTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const showBanner = useCallback((next: Banner) => {
    setBannerState(next);
    if (bannerTimer.current) clearTimeout(bannerTimer.current);
    bannerTimer.current = setTimeout(() => setBannerState(null), BANNER_MS);
  }, []);
  useEffect(() => () => void (bannerTimer.current && clearTimeout(bannerTimer.current)), []);
  const fail = useCallback((e: unknown) => showBanner({ type: 'error', message: errorText(e) }), [showBanner]);

  const reloadView = useCallback(async (cat: CategoryKey, filter: string | null) => {
    const request = ++viewRequest.current;
    setLoading(true);
    setItems([]);
    const view = await loadView(commands, cat, filter);
    if (request !== viewRequest.current) return;
    setItems(view.items);
    setHasDefaults(view.hasDefaults);
    setCameraFolder(view.cameraFolder);
    setLoading(false);
  }, []);

  const reloadFilters = useCallback(async () => {
    const loaded = await loadFilters(commands);
    setFilters(loaded.filters);
    setRootCount(loaded.rootCount);
  }, []);

  const chooseCategory = useCallback(
    (next: CategoryKey) => {
      setCategory(next);
      setCurrentFilter(null);
      setSelection(new Set());
      if (next === STICKERS) void reloadFilters();
      else {
        setFilters([]);
        setRootCount(0);
      }
      void reloadView(next, null);
    },
    [reloadFilters, reloadView],
  );

  useEffect(() => {
    chooseCategory('backgrounds');
  }, [chooseCategory]);

  const chooseFilter = useCallback(
    (filter: string | null) => {
      setCurrentFilter(filter);
      setSelection(new Set());
      void reloadView(STICKERS, filter);
    },
    [reloadView],
  );

  const toggle = useCallback((path: string) => setSelection((prev) => toggled(prev, path)), []);
  const toggleAll = useCallback(() => setSelection((prev) => allOrNone(prev, items)), [items]);

  const removeSelected = useCallback(async () => {
    setBusy((b) => ({ ...b, deletingFiles: true }));
    const { deleted, errors, reason } = await deleteSelected(
      commands,
      items,
      selection,
      category,
      currentFilter,
      cameraFolder,
    );
    setBusy((b) => ({ ...b, deletingFiles: false }));
    setSelection(new Set());
    if (category === STICKERS) void reloadFilters();
    void reloadView(category, currentFilter);
    showBanner(
      errors === 0
        ? { type: 'success', message: t('muralix.delete_success', { count: deleted }) }
        : { type: 'error', message: `${t('muralix.delete_partial', { deleted, errors })} ${errorText(reason)}` },
    );
  }, [items, selection, category, currentFilter, cameraFolder, reloadFilters, reloadView, showBanner, t]);

  const restore = useCallback(async () => {
    setBusy((b) => ({ ...b, restoring: true }));
    try {
      await commands.restoreDefaults(category);
      showBanner({ type: 'success', message: t('muralix.restore_success') });
      if (category === STICKERS) void reloadFilters();
      void reloadView(category, currentFilter);
    } catch (e) {
      fail(e);
    } finally {
      setBusy((b) => ({ ...b, restoring: false }));
    }
  }, [category, currentFilter, reloadFilters, reloadView, showBanner, fail, t]);

  const refreshDrives = useCallback(async () => {
    setDrivesLoading(true);
    setDrives(await commands.listUsbDrives().catch(() => [] as UsbDrive[]));
    setDrivesLoading(false);
  }, []);

  const openDrawer = useCallback(
    (kind: 'import' | 'export') => {
      if (kind === 'export' && selection.size === 0) {
        showBanner({ type: 'error', message: t('muralix.nothing_to_export') });
        return;
      }
      setImportFilter(category === STICKERS ? (currentFilter ?? '') : '');
      setDrive(null);
      setUsbImages([]);
      setUsbSelection(new Set());
      setDrawer(kind);
      void refreshDrives();
    },
    [selection, category, currentFilter, refreshDrives, showBanner, t],
  );

  const closeDrawer = useCallback(() => {
    setDrawer(null);
    setUsbSelection(new Set());
  }, []);

  const chooseDrive = useCallback(
    async (path: string) => {
      setDrive(path);
      if (drawer !== 'import') return;
      setUsbSelection(new Set());
      setUsbImages([]);
      setUsbLoading(true);
      setUsbImages(await commands.listUsbImages(path).catch(() => [] as ContentItem[]));
      setUsbLoading(false);
    },
    [drawer],
  );

  const toggleUsb = useCallback((path: string) => setUsbSelection((prev) => toggled(prev, path)), []);
  const toggleAllUsb = useCallback(() => setUsbSelection((prev) => allOrNone(prev, usbImages)), [usbImages]);

  const importSelected = useCallback(async () => {
    setBusy((b) => ({ ...b, importing: true }));
    try {
      const subfolder = category === STICKERS && importFilter !== '' ? importFilter : null;
      const paths = usbImages.filter((i) => usbSelection.has(i.path)).map((i) => i.path);
      const created = await commands.importFiles(paths, category, subfolder);
      showBanner({ type: 'success', message: t('muralix.import_success', { count: created.length }) });
      closeDrawer();
      if (category === STICKERS) {
        await reloadFilters();
        chooseFilter(subfolder);
      } else {
        void reloadView(category, null);
      }
    } catch (e) {
      fail(e);
    } finally {
      setBusy((b) => ({ ...b, importing: false }));
    }
  }, [category, importFilter, usbImages, usbSelection, closeDrawer, reloadFilters, chooseFilter, reloadView, showBanner, fail, t]);

  const exportSelected = useCallback(async () => {
    if (!drive) return;
    setBusy((b) => ({ ...b, exporting: true }));
    try {
      const paths = items.filter((i) => selection.has(i.path)).map((i) => i.path);
      const copied = await commands.exportToUsb(paths, drive);
      showBanner({ type: 'success', message: t('muralix.export_success', { count: copied.length }) });
      setSelection(new Set());
      closeDrawer();
    } catch (e) {
      fail(e);
    } finally {
      setBusy((b) => ({ ...b, exporting: false }));
    }
  }, [drive, items, selection, closeDrawer, showBanner, fail, t]);

  /** Null once the filter is made; else why not, for the dialog that asked (empty for a blank name). */
  const createFilter = useCallback(
    async (typed: string): Promise<string | null> => {
      const name = typed.trim();
      if (name === '') return '';
      try {
        await commands.createFilter(name);
        await reloadFilters();
        chooseFilter(name);
        return null;
      } catch (e) {
        return errorText(e);
      }
    },
    [reloadFilters, chooseFilter],
  );

  const renameFilter = useCallback(
    async (oldName: string, typed: string) => {
      const newName = renameTarget(oldName, typed);
      if (newName === null) return;
      try {
        await commands.renameFilter(oldName, newName);
        await reloadFilters();
        if (currentFilter === oldName) chooseFilter(newName);
      } catch (e) {
        fail(e);
      }
    },
    [currentFilter, reloadFilters, chooseFilter, fail],
  );

  const deleteFilter = useCallback(
    async (name: string) => {
      try {
        await commands.deleteFilter(name);
        await reloadFilters();
        if (currentFilter === name) chooseFilter(null);
      } catch (e) {
        fail(e);
      }
    },
    [currentFilter, reloadFilters, chooseFilter, fail],
  );

  return {
    category,
    items,
    loading,
    hasDefaults,
    selection,
    filters,
    rootCount,
    currentFilter,
    banner,
    drawer,
    drives,
    drivesLoading,
    drive,
    usbImages,
    usbLoading,
    usbSelection,
    importFilter,
    busy,
    chooseCategory,
    chooseFilter,
    toggle,
    toggleAll,
    removeSelected,
    restore,
    openDrawer,
    closeDrawer,
    refreshDrives,
    chooseDrive,
    toggleUsb,
    toggleAllUsb,
    setImportFilter,
    importSelected,
    exportSelected,
    createFilter,
    renameFilter,
    deleteFilter,
  };
}

export type MuralixContent = ReturnType<typeof useMuralixContent>;
