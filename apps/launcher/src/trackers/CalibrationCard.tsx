import { Crosshair, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { ConfirmDialog } from '../components/ConfirmDialog';

interface Props {
  calibrated: boolean;
  /** The first connected tracker, which a new calibration uses. */
  tracker: number | null;
  onCalibrate(tracker: number): void;
  onClear(): Promise<void>;
}

/** Whether the screens are calibrated, and the way to calibrate them again or forget it. */
export function CalibrationCard({ calibrated, tracker, onCalibrate, onClear }: Props) {
  const [confirming, setConfirming] = useState(false);
  const [clearing, setClearing] = useState(false);
  return (
    <section className="card trackers-card" aria-label="Calibration de l'écran">
      <div className="trackers-card-head">
        <h2>Calibration de l'écran</h2>
        <span className={`badge ${calibrated ? 'badge-current' : 'badge-off'}`}>{calibrated ? 'Calibré' : 'Non calibré'}</span>
      </div>
      <p className="muted">Définit la position de l'écran — utilisée par le contrôle souris et les jeux compatibles.</p>
      <div className="row">
        <button type="button" className="btn btn-primary" disabled={tracker === null} onClick={() => tracker !== null && onCalibrate(tracker)}>
          <Crosshair size={16} /> {calibrated ? 'Recalibrer' : 'Calibrer maintenant'}
        </button>
        {calibrated && (
          <button type="button" className="btn" title="Effacer la calibration enregistrée" onClick={() => setConfirming(true)}>
            <Trash2 size={16} /> Effacer
          </button>
        )}
      </div>
      <ConfirmDialog
        open={confirming}
        title="Effacer la calibration actuelle ?"
        description="Le contrôle souris et les jeux qui en dépendent ne fonctionneront plus tant que vous n'aurez pas recalibré."
        confirmLabel="Effacer"
        loading={clearing}
        onCancel={() => setConfirming(false)}
        onConfirm={async () => {
          setClearing(true);
          await onClear();
          setClearing(false);
          setConfirming(false);
        }}
      />
    </section>
  );
}
