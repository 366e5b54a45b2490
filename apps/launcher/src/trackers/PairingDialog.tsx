import { Link2, Loader2 } from 'lucide-react';
import { useRef } from 'react';
import { createPortal } from 'react-dom';
import { useModal } from '../components/useModal';
import { useLive, type LiveFeed } from './liveFeed';
import { STEAMVR_RECEIVER, type PairingState } from './usePairing';
import { newlyPaired, sameList } from './view';

interface Props {
  state: PairingState;
  feed: LiveFeed;
  onOpenSteamVrWindow(): void;
  onRestart(): void;
  onClose(): void;
}

function DirectSteps({ receiver, paired }: { receiver: string; paired: readonly string[] }) {
  if (paired.length > 0) return <p className="pairing-done" role="status">Tracker appairé ! ({paired.join(', ')})</p>;
  return (
    <ol className="pairing-steps">
      <li>
        Sur le tracker, maintenez le bouton jusqu'à ce que la LED clignote en <strong className="led-blue">bleu</strong>.
      </li>
      <li>Le tracker s'appaire et apparaît automatiquement dans la liste.</li>
      <li className="muted">Récepteur : {receiver} · fenêtre ~2 min</li>
    </ol>
  );
}

function SteamVrSteps() {
  return (
    <ol className="pairing-steps">
      <li>
        Dans SteamVR : menu <strong>☰</strong> → <strong>Appareils</strong> → <strong>Appairer un contrôleur</strong>.
      </li>
      <li>
        Sur le tracker, maintenez le bouton jusqu'au clignotement <strong className="led-blue">bleu</strong>.
      </li>
    </ol>
  );
}

/** Pairing a new tracker, straight through a free receiver or through SteamVR's window. */
export function PairingDialog({ state, feed, onOpenSteamVrWindow, onRestart, onClose }: Props) {
  const box = useRef<HTMLDivElement>(null);
  useModal(state.open, box, { onEscape: onClose, onEnter: () => undefined }, false);
  const paired = useLive(feed, (s) => newlyPaired(state.before, s.trackers), sameList);
  if (!state.open) return null;

  const direct = state.receiver !== null && state.receiver !== STEAMVR_RECEIVER;
  return createPortal(
    <div className="dialog-backdrop">
      <div ref={box} className="dialog pairing-dialog" role="dialog" aria-modal="true" aria-label="Appairage d'un tracker" tabIndex={-1}>
        <div className="dialog-head">
          <div className="dialog-icon brand">
            <Link2 size={20} />
          </div>
          <div>
            <h2>Appairage d'un tracker</h2>
            {direct && <p>Mode appairage activé — aucun clic dans SteamVR.</p>}
            {state.receiver === STEAMVR_RECEIVER && <p>Appairez depuis la fenêtre SteamVR affichée.</p>}
          </div>
        </div>
        {state.busy && state.receiver === null && (
          <p className="muted">
            <Loader2 size={14} className="spin" /> Activation du mode appairage…
          </p>
        )}
        {state.error && (
          <div className="pairing-error">
            <p className="form-error" role="alert">
              {state.error}
            </p>
            {state.receiver === null && (
              <button type="button" className="btn" onClick={onOpenSteamVrWindow}>
                Ouvrir l'écran SteamVR à la place
              </button>
            )}
          </div>
        )}
        {direct && <DirectSteps receiver={state.receiver!} paired={paired} />}
        {state.receiver === STEAMVR_RECEIVER && <SteamVrSteps />}
        {state.restartNeeded ? (
          <>
            <p className="pairing-restart">Un redémarrage de SteamVR est nécessaire pour activer les inputs du nouveau tracker.</p>
            <div className="dialog-actions">
              <button type="button" className="btn" onClick={onClose}>
                Plus tard
              </button>
              <button type="button" className="btn btn-primary" onClick={onRestart}>
                Redémarrer SteamVR
              </button>
            </div>
          </>
        ) : (
          <div className="dialog-actions">
            <button type="button" className="btn btn-primary" onClick={onClose}>
              Terminer
            </button>
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}
