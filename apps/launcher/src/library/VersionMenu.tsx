import { useQuery } from '@tanstack/react-query';
import { Check, History, LoaderCircle } from 'lucide-react';
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { versionsQuery } from './queries';

interface Props {
  gameId: string;
  localVersion?: string;
  /** `notes`: the chosen version's release notes, when the server has some. */
  onChoose(version: string, notes: string | undefined): void;
}

/** Which entry takes the focus once the entries are there. */
type Target = 'first' | 'last' | null;

/**
 * The top-left button of a card: lists the game's versions (fetched when first opened) and installs the one chosen.
 * It follows the menu-button pattern, so that it works from the keyboard alone: Enter, Space or ArrowDown open it
 * on its first entry (ArrowUp on its last), the arrows, Home and End move, Enter chooses, and Escape closes it and
 * gives the focus back to the button.
 */
export function VersionMenu({ gameId, localVersion, onChoose }: Props) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [wanted, setWanted] = useState(false);
  const [target, setTarget] = useState<Target>(null);
  const versions = useQuery({ ...versionsQuery(gameId), enabled: wanted });
  const list = versions.data;
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const ids = useId();

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  const entries = () => [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  const loading = versions.isPending;

  // The focus enters the menu when it opens; while the list loads it waits on the menu itself.
  useEffect(() => {
    if (!open || !target) return;
    const items = entries();
    if (items.length === 0) {
      menu.current?.focus();
      if (!loading) setTarget(null);
      return;
    }
    (target === 'first' ? items[0] : items.at(-1))?.focus();
    setTarget(null);
  }, [open, target, list, loading]);

  const show = (focus: Target) => {
    setOpen(true);
    setWanted(true);
    setTarget(focus);
  };
  const close = (refocus: boolean) => {
    setOpen(false);
    setTarget(null);
    if (refocus) button.current?.focus();
  };

  const onButtonKey = (e: KeyboardEvent) => {
    if (e.key === 'Enter' || e.key === ' ' || e.key === 'ArrowDown') {
      e.preventDefault();
      show('first');
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      show('last');
    } else if (e.key === 'Escape' && open) {
      e.preventDefault();
      close(true);
    }
  };

  const onMenuKey = (e: KeyboardEvent) => {
    const items = entries();
    const at = items.indexOf(document.activeElement as HTMLElement);
    const move = (index: number) => {
      e.preventDefault();
      items[(index + items.length) % items.length]?.focus();
    };
    switch (e.key) {
      case 'ArrowDown':
        if (items.length) move(at + 1);
        break;
      case 'ArrowUp':
        if (items.length) move(at === -1 ? items.length - 1 : at - 1);
        break;
      case 'Home':
        if (items.length) move(0);
        break;
      case 'End':
        if (items.length) move(items.length - 1);
        break;
      case 'Escape':
        e.preventDefault();
        close(true);
        break;
      case 'Tab':
        close(false);
        break;
    }
  };

  const choose = (version: string) => {
    close(true);
    onChoose(version, list?.notes?.[version]);
  };

  return (
    <div className="version-menu" ref={root} onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
      <button
        ref={button}
        type="button"
        id={`${ids}-button`}
        className="card-icon-button"
        title={t('library.choose_version')}
        aria-label={t('library.choose_version')}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? `${ids}-menu` : undefined}
        onClick={() => (open ? close(false) : show('first'))}
        onKeyDown={onButtonKey}
      >
        <History size={15} />
      </button>
      {open && (
        <div
          ref={menu}
          id={`${ids}-menu`}
          className="version-list"
          role="menu"
          tabIndex={-1}
          aria-labelledby={`${ids}-button`}
          aria-busy={loading}
          onKeyDown={onMenuKey}
        >
          {loading && <LoaderCircle size={16} className="spin" aria-hidden />}
          {versions.isError && <p className="version-note error">{t('library.versions_error')}</p>}
          {list && list.versions.length === 0 && <p className="version-note">{t('library.no_versions')}</p>}
          {list &&
            list.versions.map((v, i) => {
              const notes = list.notes?.[v];
              return (
                <button
                  key={v}
                  type="button"
                  role="menuitem"
                  tabIndex={-1}
                  className={`version-item${notes ? ' with-notes' : ''}`}
                  aria-current={v === localVersion ? 'true' : undefined}
                  aria-describedby={notes ? `${ids}-n${i}` : undefined}
                  onClick={() => choose(v)}
                >
                  <span className="version-line">
                    <span>v{v}</span>
                    {v === list.current && <span className="version-tag">{t('library.version_latest')}</span>}
                    {v === localVersion && <Check size={14} className="version-installed" aria-hidden />}
                  </span>
                  {notes && (
                    <span className="version-notes" id={`${ids}-n${i}`} title={notes}>
                      {notes}
                    </span>
                  )}
                </button>
              );
            })}
        </div>
      )}
    </div>
  );
}
