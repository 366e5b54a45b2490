import { Crosshair, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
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
  const { t } = useTranslation();
  const [confirming, setConfirming] = useState(false);
  const [clearing, setClearing] = useState(false);
  return (
    <section className="card trackers-card" aria-label={t('calibration.title')}>
      <div className="trackers-card-head">
        <h2>{t('calibration.title')}</h2>
        <span className={`badge ${calibrated ? 'badge-current' : 'badge-off'}`}>{t(calibrated ? 'calibration.calibrated' : 'calibration.not_calibrated')}</span>
      </div>
      <p className="muted">{t('calibration.description')}</p>
      <div className="row">
        <button type="button" className="btn btn-primary" disabled={tracker === null} onClick={() => tracker !== null && onCalibrate(tracker)}>
          <Crosshair size={16} /> {t(calibrated ? 'calibration.recalibrate' : 'calibration.calibrate_now')}
        </button>
        {calibrated && (
          <button type="button" className="btn" title={t('calibration.clear_title')} onClick={() => setConfirming(true)}>
            <Trash2 size={16} /> {t('calibration.clear')}
          </button>
        )}
      </div>
      <ConfirmDialog
        open={confirming}
        title={t('calibration.clear_confirm_title')}
        description={t('calibration.clear_confirm_description')}
        confirmLabel={t('calibration.clear')}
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
