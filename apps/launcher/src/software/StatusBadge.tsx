import { ArrowUp, CircleCheck, CircleX, LoaderCircle } from 'lucide-react';
import type { ReactNode } from 'react';
import { BADGE } from './texts';
import type { EntryStatus } from './types';

const percent = (p: number) => `${Math.round(p)}%`;

/** The badge's colour, icon and text for a status. */
function badgeOf(status: EntryStatus | undefined): [tone: string, icon: ReactNode, text: string] {
  const spinner = <LoaderCircle size={14} className="spin" />;
  switch (status?.kind) {
    case 'installed':
      return ['ok', <CircleCheck size={14} />, status.version || BADGE.installed];
    case 'update_available':
      return ['amber', <ArrowUp size={14} />, status.version ? `${status.version} -> ${status.targetVersion}` : BADGE.update];
    case 'not_installed':
      return ['muted', <CircleX size={14} />, BADGE.notInstalled];
    case 'downloading':
      return ['blue', spinner, percent(status.progress)];
    case 'installing':
      return ['blue', spinner, status.progress !== undefined ? percent(status.progress) : BADGE.installing];
    case 'uninstalling':
      return ['orange', spinner, BADGE.uninstalling];
    case 'error':
      return ['danger', <CircleX size={14} />, BADGE.error];
    default:
      return ['muted', spinner, BADGE.checking];
  }
}

/** The status pill of a card. */
export function StatusBadge({ status }: { status: EntryStatus | undefined }) {
  const [tone, icon, text] = badgeOf(status);
  return (
    <span className={`sw-badge ${tone}`}>
      {icon}
      {text}
    </span>
  );
}
