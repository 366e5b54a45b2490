import { ArrowUp, CircleCheck, CircleX, LoaderCircle } from 'lucide-react';
import { BADGE } from './texts';
import type { EntryStatus } from './types';

/** The status pill of a card. */
export function StatusBadge({ status }: { status: EntryStatus | undefined }) {
  const spinner = <LoaderCircle size={14} className="spin" />;
  switch (status?.kind) {
    case 'installed':
      return (
        <span className="sw-badge ok">
          <CircleCheck size={14} />
          {status.version || BADGE.installed}
        </span>
      );
    case 'update_available':
      return (
        <span className="sw-badge amber">
          <ArrowUp size={14} />
          {status.version ? `${status.version} -> ${status.targetVersion}` : BADGE.update}
        </span>
      );
    case 'not_installed':
      return (
        <span className="sw-badge muted">
          <CircleX size={14} />
          {BADGE.notInstalled}
        </span>
      );
    case 'downloading':
      return (
        <span className="sw-badge blue">
          {spinner}
          {`${Math.round(status.progress)}%`}
        </span>
      );
    case 'installing':
      return (
        <span className="sw-badge blue">
          {spinner}
          {status.progress !== undefined ? `${Math.round(status.progress)}%` : BADGE.installing}
        </span>
      );
    case 'uninstalling':
      return (
        <span className="sw-badge orange">
          {spinner}
          {BADGE.uninstalling}
        </span>
      );
    case 'error':
      return (
        <span className="sw-badge danger">
          <CircleX size={14} />
          {BADGE.error}
        </span>
      );
    default:
      return (
        <span className="sw-badge muted">
          {spinner}
          {BADGE.checking}
        </span>
      );
  }
}
