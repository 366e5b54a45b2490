import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { STICKERS } from './types';
import type { MuralixContent } from './useMuralixContent';

/** What a destructive action of the page loses: the selected images, or every imported one. */
export type Loss = 'selection' | 'restore';

const NAMES_SHOWN = 5;

/** The first names, and how many more there are. */
export function namedFew(names: readonly string[], shown = NAMES_SHOWN): { names: string[]; more: number } {
  return { names: names.slice(0, shown), more: Math.max(0, names.length - shown) };
}

interface Props {
  loss: Loss | null;
  page: Pick<MuralixContent, 'category' | 'items' | 'selection' | 'filters'>;
  onConfirm(): void;
  onCancel(): void;
}

/** Asks before files of the operator are deleted, naming them. */
export function LossDialog({ loss, page, onConfirm, onCancel }: Props) {
  const { t } = useTranslation();
  const category = t(`muralix.folders.${page.category}`);
  const lost =
    loss === 'restore'
      ? page.items.filter((item) => !item.is_default)
      : page.items.filter((item) => page.selection.has(item.path));
  const { names, more } = namedFew(lost.map((item) => item.name));
  const withFilters = loss === 'restore' && page.category === STICKERS && page.filters.length > 0;
  return (
    <ConfirmDialog
      open={loss !== null}
      title={loss === 'restore' ? t('muralix_loss.restore_title', { category }) : t('muralix_loss.delete_title', { count: lost.length })}
      description={
        loss === 'restore'
          ? t(withFilters ? 'muralix_loss.restore_filters' : 'muralix_loss.restore_description', { category, count: lost.length })
          : t('muralix_loss.delete_description', { category })
      }
      confirmLabel={loss === 'restore' ? t('muralix.restore_defaults') : t('muralix.delete_selected')}
      cancelLabel={t('muralix.cancel')}
      onConfirm={onConfirm}
      onCancel={onCancel}
    >
      {names.length > 0 && (
        <ul className="dialog-list" aria-label={t('muralix_loss.lost_files')}>
          {names.map((name, i) => (
            <li key={`${i}-${name}`}>{name}</li>
          ))}
          {more > 0 && <li className="muted">{t('muralix_loss.more', { count: more })}</li>}
        </ul>
      )}
    </ConfirmDialog>
  );
}
