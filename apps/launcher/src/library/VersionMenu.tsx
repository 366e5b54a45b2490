import { useQuery } from '@tanstack/react-query';
import { Check, History, LoaderCircle } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { versionsQuery } from './queries';

interface Props {
  gameId: string;
  localVersion?: string;
  onChoose(version: string): void;
}

/** The top-left button of a card: lists the game's versions (fetched when first opened) and installs the one chosen. */
export function VersionMenu({ gameId, localVersion, onChoose }: Props) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [wanted, setWanted] = useState(false);
  const versions = useQuery({ ...versionsQuery(gameId), enabled: wanted });
  const list = versions.data;
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  const toggle = () => {
    setOpen((o) => !o);
    setWanted(true);
  };

  return (
    <div className="version-menu" ref={root} onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
      <button
        type="button"
        className="card-icon-button"
        title={t('library.choose_version')}
        aria-label={t('library.choose_version')}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={toggle}
      >
        <History size={15} />
      </button>
      {open && (
        <div className="version-list" role="menu" aria-label={t('library.choose_version')}>
          {versions.isPending && <LoaderCircle size={16} className="spin" aria-hidden />}
          {versions.isError && <p className="version-note error">{t('library.versions_error')}</p>}
          {list && list.versions.length === 0 && <p className="version-note">{t('library.no_versions')}</p>}
          {list &&
            list.versions.map((v) => (
              <button
                key={v}
                type="button"
                role="menuitem"
                className="version-item"
                aria-current={v === localVersion ? 'true' : undefined}
                onClick={() => {
                  setOpen(false);
                  onChoose(v);
                }}
              >
                <span>v{v}</span>
                {v === list.current && <span className="version-tag">{t('library.version_latest')}</span>}
                {v === localVersion && <Check size={14} className="version-installed" aria-hidden />}
              </button>
            ))}
        </div>
      )}
    </div>
  );
}
