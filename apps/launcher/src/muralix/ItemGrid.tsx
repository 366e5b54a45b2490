import { Check } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { formatSize } from './format';
import { Thumbnail } from './Thumbnail';
import type { ContentItem } from './types';

interface Props {
  items: ContentItem[];
  selection: ReadonlySet<string>;
  onToggle(path: string): void;
  /** Default items carry a badge in the library, never on a drive. */
  showDefaults?: boolean;
}

export function ItemGrid({ items, selection, onToggle, showDefaults = true }: Props) {
  const { t } = useTranslation();
  return (
    <ul className="muralix-grid">
      {items.map((item) => {
        const selected = selection.has(item.path);
        return (
          <li key={item.path}>
            <button
              type="button"
              className={`muralix-tile${selected ? ' selected' : ''}`}
              aria-pressed={selected}
              title={item.path}
              onClick={() => onToggle(item.path)}
            >
              <Thumbnail path={item.path} alt={item.name} />
              <span className="muralix-tile-name">{item.name}</span>
              <span className="muralix-tile-size muted">{formatSize(item.size)}</span>
              {showDefaults && item.is_default && <span className="muralix-badge">{t('muralix.default_badge')}</span>}
              {selected && (
                <span className="muralix-check">
                  <Check size={14} />
                </span>
              )}
            </button>
          </li>
        );
      })}
    </ul>
  );
}
