import { ChevronDown, ChevronRight, Copy } from 'lucide-react';
import { useEffect, useState } from 'react';
import { STEAMCMD_LOG } from './texts';

interface Props {
  lines: readonly string[];
  /** The list closes once the software is installed. */
  installed: boolean;
}

/** SteamCMD's output during an install, folded under its header. */
export function SteamCmdLog({ lines, installed }: Props) {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (installed) setOpen(false);
  }, [installed]);

  return (
    <div className="sw-log">
      <div className="sw-log-head">
        <button type="button" className="btn-ghost sw-log-toggle" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
          {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
          {STEAMCMD_LOG.header(lines.length)}
        </button>
        <button
          type="button"
          className="btn btn-small"
          title={STEAMCMD_LOG.copyTitle}
          onClick={() => void navigator.clipboard?.writeText(lines.join('\n')).catch(() => undefined)}
        >
          <Copy size={13} />
          {STEAMCMD_LOG.copy}
        </button>
      </div>
      {open && (
        <div className="sw-log-body">
          <p className="sw-log-note">{STEAMCMD_LOG.note}</p>
          {lines.length === 0 ? (
            <p className="muted">{STEAMCMD_LOG.waiting}</p>
          ) : (
            <pre className="sw-log-lines" role="log">
              {lines.join('\n')}
            </pre>
          )}
        </div>
      )}
    </div>
  );
}
