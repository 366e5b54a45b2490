import { Download, X } from 'lucide-react';
import { useState } from 'react';
import { useUpdateStore } from '../stores/updateStore';
import { ReleaseNotes } from './ReleaseNotes';

export const UPDATE_FAILED = 'La mise à jour a échoué : ';
export const RELEASE_NOTES = 'Notes de version';

export function UpdateBanner() {
  const { available, dismissed, version, notes, downloading, progress, error, install, dismiss } = useUpdateStore();
  const [showNotes, setShowNotes] = useState(false);
  if (!available || dismissed) return null;
  return (
    <>
    <div className="banner banner-update" role="status">
      <Download size={16} />
      {downloading ? (
        <>
          <span>Installation en cours… {progress}%</span>
          <div className="progress" role="progressbar" aria-label="Installation de la mise à jour" aria-valuenow={progress} aria-valuemin={0} aria-valuemax={100}>
            <div style={{ width: `${progress}%` }} />
          </div>
        </>
      ) : (
        <>
          <span>
            <strong>Nouvelle version disponible : v{version}</strong> L'application redémarrera automatiquement après
            l'installation.
            {/* A failed install says why, instead of the banner quietly coming back as it was. */}
            {error && (
              <span className="banner-error" role="alert">
                {UPDATE_FAILED}
                {error}
              </span>
            )}
          </span>
          <span className="spacer" />
          {notes && (
            <button type="button" className="btn btn-ghost btn-small" aria-expanded={showNotes} onClick={() => setShowNotes((s) => !s)}>
              {RELEASE_NOTES}
            </button>
          )}
          <button type="button" className="btn btn-primary btn-small" onClick={() => void install()}>
            Installer et relancer
          </button>
          <button type="button" className="btn btn-ghost btn-small" aria-label="Masquer" title="Masquer" onClick={dismiss}>
            <X size={14} />
          </button>
        </>
      )}
    </div>
    {notes && showNotes && !downloading && (
      <div className="banner banner-notes">
        <ReleaseNotes title={`${RELEASE_NOTES} v${version}`} notes={notes} />
      </div>
    )}
    </>
  );
}
