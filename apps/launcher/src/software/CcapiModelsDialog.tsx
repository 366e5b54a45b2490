import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { invoke } from '../bridge';
import { cmd, type CcapiModel } from '../commands';
import { useModal } from '../components/useModal';
import { CAMERA } from './texts';

/** The activation guide's steps: `camera.models.step_1` to `step_6`. */
const GUIDE_STEPS = [1, 2, 3, 4, 5, 6].map((n) => `step_${n}`);

interface Props {
  open: boolean;
  onClose(): void;
  onDownload(): void;
}

/** The cameras that work over Wi-Fi, by family, and how to turn the feature on. */
export function CcapiModelsDialog({ open, onClose, onDownload }: Props) {
  const { t } = useTranslation();
  const box = useRef<HTMLDivElement>(null);
  const [models, setModels] = useState<CcapiModel[]>([]);
  useModal(open, box, { onEscape: onClose, onEnter: onClose }, false);

  useEffect(() => {
    if (!open || models.length) return;
    invoke(cmd.camera_list_ccapi_compatible_models).then(setModels, () => undefined);
  }, [open, models.length]);

  if (!open) return null;
  const categories = [...new Set(models.map((m) => m.category))];
  const openPdf = () => invoke(cmd.camera_open_ccapi_pdf, { which: 'operation' }).catch(onDownload);

  return createPortal(
    <div className="dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={box} className="dialog sw-models" role="dialog" aria-modal="true" aria-label={CAMERA.models.title} tabIndex={-1}>
        <h2>{CAMERA.models.title}</h2>
        <p className="muted">{CAMERA.models.note}</p>
        {categories.map((category) => (
          <div key={category} className="sw-models-group">
            <h3>{category}</h3>
            <ul>
              {models
                .filter((m) => m.category === category)
                .map((m) => (
                  <li key={m.name}>
                    <span>{m.name}</span>
                    <span className="muted">{m.activation_required ? CAMERA.models.activationRequired : CAMERA.models.preinstalled}</span>
                  </li>
                ))}
            </ul>
          </div>
        ))}
        <h3>{CAMERA.models.guideTitle}</h3>
        <ol className="sw-guide">
          {GUIDE_STEPS.map((step) => (
            <li key={step}>{t(`camera.models.${step}`)}</li>
          ))}
        </ol>
        <div className="dialog-actions">
          <button type="button" className="btn" onClick={() => void openPdf()}>
            {CAMERA.models.pdf}
          </button>
          <button type="button" className="btn" onClick={onDownload}>
            {CAMERA.models.download}
          </button>
          <button type="button" className="btn btn-primary" onClick={onClose}>
            {CAMERA.models.close}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
