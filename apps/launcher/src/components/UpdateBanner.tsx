import { Download, X } from 'lucide-react';
import { useUpdateStore } from '../stores/updateStore';

export const UPDATE_FAILED = 'La mise à jour a échoué : ';

export function UpdateBanner() {
  const { available, dismissed, version, downloading, progress, error, install, dismiss } = useUpdateStore();
  if (!available || dismissed) return null;
  return (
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
          <button type="button" className="btn btn-primary btn-small" onClick={() => void install()}>
            Installer et relancer
          </button>
          <button type="button" className="btn btn-ghost btn-small" aria-label="Masquer" title="Masquer" onClick={dismiss}>
            <X size={14} />
          </button>
        </>
      )}
    </div>
  );
}
