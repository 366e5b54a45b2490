import { Gauge } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { invoke } from '../bridge';
import { cmd } from '../commands';
import { Section } from '../components/Section';

// French whatever the language, as the page's other texts (texts.ts).
export const DOWNLOAD_TEXTS = {
  title: 'Téléchargements',
  parallel: 'Téléchargements simultanés',
  limit: 'Débit maximal (Kio/s, 0 = illimité)',
  save: 'Enregistrer',
  saved: 'Enregistré',
} as const;

/** How installs share the venue's line: downloads at once and a bandwidth limit. */
export function DownloadsSection() {
  const [parallel, setParallel] = useState(1);
  const [limit, setLimit] = useState(0);
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    invoke(cmd.get_download_settings)
      .then((s) => {
        setParallel(s.parallel);
        setLimit(s.limit_kib_per_second);
      })
      .catch(() => undefined);
  }, []);

  const save = (e: FormEvent) => {
    e.preventDefault();
    invoke(cmd.set_download_settings, { parallel, limitKibPerSecond: limit })
      .then(() => setMessage(DOWNLOAD_TEXTS.saved))
      .catch((error: unknown) => setMessage(String(error)));
  };

  return (
    <Section icon={<Gauge size={16} />} title={DOWNLOAD_TEXTS.title}>
      <form className="download-settings" onSubmit={save}>
        <label>
          {DOWNLOAD_TEXTS.parallel}
          <input type="number" min={1} max={4} value={parallel} onChange={(e) => setParallel(Number(e.target.value))} />
        </label>
        <label>
          {DOWNLOAD_TEXTS.limit}
          <input type="number" min={0} value={limit} onChange={(e) => setLimit(Number(e.target.value))} />
        </label>
        <button type="submit" className="btn">
          {DOWNLOAD_TEXTS.save}
        </button>
        {message && <p className="muted" role="status">{message}</p>}
      </form>
    </Section>
  );
}
