import { FolderPlus, Pencil, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { FormError } from '../components/FormError';
import type { MuralixContent } from './useMuralixContent';
import type { FilterItem } from './types';

function RenameField({ filter, onDone }: { filter: FilterItem; onDone(text: string | null): void }) {
  const { t } = useTranslation();
  const [text, setText] = useState(filter.name);
  return (
    <input
      className="input muralix-rename"
      aria-label={t('muralix.rename_filter')}
      value={text}
      autoFocus
      onChange={(e) => setText(e.target.value)}
      onBlur={() => onDone(text)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') onDone(null);
      }}
    />
  );
}

/** The sticker filters: root, each filter with its count, inline rename, creation and deletion. */
export function FilterPanel({ page }: { page: MuralixContent }) {
  const { t } = useTranslation();
  const [createOpen, setCreateOpen] = useState(false);
  const [newFilterName, setNewFilterName] = useState('');
  const [creating, setCreating] = useState(false);
  // Shown inside the dialog: the page's banner lies behind its backdrop.
  const [createError, setCreateError] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [deleteTarget, setDeleteTarget] = useState<FilterItem | null>(null);
  const [deleting, setDeleting] = useState(false);

  const create = async () => {
    setCreating(true);
    const refusal = await page.createFilter(newFilterName);
    setCreating(false);
    setCreateError(refusal);
    if (refusal === null) {
      setNewFilterName('');
      setCreateOpen(false);
    }
  };

  return (
    <aside className="muralix-filters" aria-label={t('muralix.filters_title')}>
      <div className="muralix-filters-head">
        <h2>{t('muralix.filters_title')}</h2>
        <button type="button" className="btn btn-small btn-ghost" title={t('muralix.create_filter')} aria-label={t('muralix.create_filter')} onClick={() => setCreateOpen(true)}>
          <FolderPlus size={16} />
        </button>
      </div>
      <button type="button" className={`muralix-filter${page.currentFilter === null ? ' active' : ''}`} onClick={() => page.chooseFilter(null)}>
        <span>{t('muralix.root_group')}</span>
        <span className="muted">{page.rootCount}</span>
      </button>
      {page.filters.length === 0 && <p className="muted muralix-note">{t('muralix.no_filters')}</p>}
      {page.filters.map((filter) =>
        renaming === filter.name ? (
          <RenameField
            key={filter.name}
            filter={filter}
            onDone={(text) => {
              setRenaming(null);
              if (text !== null) void page.renameFilter(filter.name, text);
            }}
          />
        ) : (
          <div key={filter.name} className={`muralix-filter-row${page.currentFilter === filter.name ? ' active' : ''}`}>
            <button type="button" className="muralix-filter" onClick={() => page.chooseFilter(filter.name)}>
              <span>{filter.name}</span>
              <span className="muted">{filter.count}</span>
            </button>
            <button type="button" className="card-icon-button" title={t('muralix.rename')} aria-label={`${t('muralix.rename')} ${filter.name}`} onClick={() => setRenaming(filter.name)}>
              <Pencil size={14} />
            </button>
            <button type="button" className="card-icon-button" title={t('muralix.delete_filter')} aria-label={`${t('muralix.delete_filter')} ${filter.name}`} onClick={() => setDeleteTarget(filter)}>
              <Trash2 size={14} />
            </button>
          </div>
        ),
      )}

      <ConfirmDialog
        open={createOpen}
        title={t('muralix.new_filter')}
        variant="default"
        icon={<FolderPlus size={20} />}
        confirmLabel={t('muralix.create')}
        cancelLabel={t('muralix.cancel')}
        loading={creating}
        onConfirm={() => void create()}
        onCancel={() => {
          setCreateOpen(false);
          setNewFilterName('');
          setCreateError(null);
        }}
      >
        <input
          className="input"
          aria-label={t('muralix.filter_name_placeholder')}
          placeholder={t('muralix.filter_name_placeholder')}
          value={newFilterName}
          autoFocus
          onChange={(e) => setNewFilterName(e.target.value)}
        />
        <FormError message={createError} />
      </ConfirmDialog>

      <ConfirmDialog
        open={deleteTarget !== null}
        title={t('muralix.delete_filter_title', { name: deleteTarget?.name ?? '' })}
        description={t('muralix.delete_filter_desc', { count: deleteTarget?.count ?? 0 })}
        confirmLabel={t('muralix.delete')}
        cancelLabel={t('muralix.cancel')}
        loading={deleting}
        onConfirm={() => {
          if (!deleteTarget) return;
          setDeleting(true);
          void page.deleteFilter(deleteTarget.name).finally(() => {
            setDeleting(false);
            setDeleteTarget(null);
          });
        }}
        onCancel={() => setDeleteTarget(null)}
      />
    </aside>
  );
}
