import { Download, X } from 'lucide-react';
import { useUpdateStore } from '../stores/updateStore';

export function UpdateBanner() {
  const { available, dismissed, version, downloading, progress, install, dismiss } = useUpdateStore();
  if (!available || dismissed) return null;
  return (
    <div className="banner banner-update" role="status">
      <Download size={16} />
      {downloading ? (
        <>
          <span>Installation en cours… {progress}%</span>
          <div className="progress" aria-hidden="true">
            <div style={{ width: `${progress}%` }} />
          </div>
        </>
      ) : (
        <>
          <span>
            <strong>Nouvelle version disponible : v{version}</strong> L'application redémarrera automatiquement après
            l'installation.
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
