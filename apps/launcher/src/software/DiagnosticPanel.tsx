import { ChevronDown, ChevronRight, LoaderCircle } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText, invoke } from '../bridge';
import { cmd } from '../commands';
import { DIAGNOSTIC } from './texts';

interface Names {
  software: string[];
  drivers: string[];
}

function NameList({ title, names }: { title: string; names: string[] }) {
  return (
    <div className="sw-diag-list" aria-label={title} role="region">
      <h3>{`${title} (${names.length})`}</h3>
      {names.length === 0 ? (
        <p className="muted">{DIAGNOSTIC.noResult}</p>
      ) : (
        <ul>
          {names.map((n, i) => (
            <li key={`${i}-${n}`}>{n}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** The exact names the machine reports, to write a catalogue pattern against. */
export function DiagnosticPanel() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [names, setNames] = useState<Names | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);

  const toggle = async () => {
    setOpen((o) => !o);
    if (names || loading) return;
    setLoading(true);
    try {
      const [software, drivers] = await Promise.all([invoke(cmd.list_installed_software_names), invoke(cmd.list_printer_driver_names)]);
      setNames({ software, drivers });
      setError(null);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setLoading(false);
    }
  };

  return (
    <div className="sw-diag">
      <button type="button" className="btn btn-ghost" aria-expanded={open} onClick={() => void toggle()}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        {t('software.diagnostic')}
      </button>
      {open && (
        <div className="sw-diag-panel">
          {loading && (
            <p className="muted" role="status">
              <LoaderCircle size={14} className="spin" />
              {t('software.reading_registry')}
            </p>
          )}
          {error && <p className="sw-error">{error}</p>}
          {names && (
            <>
              <NameList title={t('software.installed')} names={names.software} />
              <NameList title={t('software.drivers')} names={names.drivers} />
            </>
          )}
        </div>
      )}
    </div>
  );
}
