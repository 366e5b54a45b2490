import { CircleCheck, CircleX, LoaderCircle, Printer } from 'lucide-react';
import { DNP_ROW } from './texts';
import type { DnpDriverStatus } from './types';

interface Props {
  status: DnpDriverStatus;
  onInstall(): void;
}

/** The DNP printer drivers, installed all at once from the hot-folder card. */
export function DnpDriversRow({ status, onInstall }: Props) {
  const running = status.kind === 'installing';
  const message = 'message' in status && status.message ? status.message : DNP_ROW.hint;
  return (
    <div className="sw-row sw-dnp" data-status={status.kind}>
      <Printer size={16} className="muted" />
      <div className="sw-row-text">
        <span className="sw-row-title">
          {DNP_ROW.title}
          {running && <LoaderCircle size={14} className="spin" aria-hidden />}
          {status.kind === 'done' && <CircleCheck size={14} className="ok" aria-hidden />}
          {status.kind === 'error' && <CircleX size={14} className="danger" aria-hidden />}
        </span>
        <span className="sw-row-desc">{message}</span>
      </div>
      <button type="button" className="btn btn-small" disabled={running} onClick={onInstall}>
        {running ? DNP_ROW.running : status.kind === 'done' ? DNP_ROW.reinstall : DNP_ROW.install}
      </button>
    </div>
  );
}
