import { ChevronsUp, X } from 'lucide-react';
import { useEffect, useState, type MouseEvent } from 'react';
import { invoke, listen } from '../bridge';
import { cmd, ev } from '../commands';
import i18n from '../i18n';
import { liveTexts } from '../i18n/liveTexts';
import { requireOperator } from '../kioskLock/operatorGate';

export const QUEUE_TEXTS = Object.assign(liveTexts('queue', { toFront: 'to_front', cancel: 'cancel' }), {
  waiting: (position: number) => i18n.t('queue.waiting', { position }),
});

/** A waiting install's place in the download queue, with the operator's two actions on it. */
export function QueueControls({ gameId }: { gameId: string }) {
  const [waiting, setWaiting] = useState<string[]>([]);

  useEffect(() => {
    invoke(cmd.get_install_queue)
      .then((s) => setWaiting(s.waiting))
      .catch(() => undefined);
    return listen(ev.install_queue, ({ payload }) => setWaiting(payload.waiting));
  }, []);

  const position = waiting.indexOf(gameId);
  if (position < 0) return null;
  const act = (command: typeof cmd.move_install_to_front | typeof cmd.cancel_queued_install) => (e: MouseEvent) => {
    e.stopPropagation();
    // Someone else's install: in kiosk mode only an operator reorders or drops it.
    void requireOperator().then((allowed) => allowed && invoke(command, { id: gameId }).catch(() => undefined));
  };
  return (
    <div className="queue-controls" data-testid={`queue-${gameId}`}>
      <span>{QUEUE_TEXTS.waiting(position + 1)}</span>
      {position > 0 && (
        <button type="button" className="card-icon-button" title={QUEUE_TEXTS.toFront} aria-label={QUEUE_TEXTS.toFront} onClick={act(cmd.move_install_to_front)}>
          <ChevronsUp size={15} />
        </button>
      )}
      <button type="button" className="card-icon-button" title={QUEUE_TEXTS.cancel} aria-label={QUEUE_TEXTS.cancel} onClick={act(cmd.cancel_queued_install)}>
        <X size={15} />
      </button>
    </div>
  );
}
