import { Gauge } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { errorText, invoke } from '../bridge';
import { cmd } from '../commands';
import { Section } from '../components/Section';
import { liveTexts } from '../i18n/liveTexts';

// The section's texts, in the page's language at each use; the two refusals are the back end's own words.
export const DOWNLOAD_TEXTS = liveTexts('downloads', {
  title: 'title',
  parallel: 'parallel',
  limit: 'limit',
  save: 'save',
  saved: 'saved',
  invalidParallel: 'invalid_parallel',
  invalidLimit: 'invalid_limit',
});

export const MAX_PARALLEL = 4;
export const MAX_LIMIT_KIB = 10_000_000;

/** A whole number typed in a field, within bounds; null for anything else (an empty field included). */
export function wholeNumberIn(text: string, min: number, max: number): number | null {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  const value = Number(text);
  return value >= min && value <= max ? value : null;
}

/** How installs share the venue's line: downloads at once and a bandwidth limit. */
export function DownloadsSection() {
  // The fields' texts as typed: an emptied field must not read as 0, which means "no limit".
  const [parallel, setParallel] = useState('1');
  const [limit, setLimit] = useState('0');
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    invoke(cmd.get_download_settings)
      .then((s) => {
        setParallel(String(s.parallel));
        setLimit(String(s.limit_kib_per_second));
      })
      .catch(() => undefined);
  }, []);

  const save = (e: FormEvent) => {
    e.preventDefault();
    const parallelValue = wholeNumberIn(parallel, 1, MAX_PARALLEL);
    if (parallelValue === null) return setMessage(DOWNLOAD_TEXTS.invalidParallel + parallel);
    const limitValue = wholeNumberIn(limit, 0, MAX_LIMIT_KIB);
    if (limitValue === null) return setMessage(DOWNLOAD_TEXTS.invalidLimit + limit);
    setMessage(null);
    invoke(cmd.set_download_settings, { parallel: parallelValue, limitKibPerSecond: limitValue })
      .then(() => setMessage(DOWNLOAD_TEXTS.saved))
      .catch((error: unknown) => setMessage(errorText(error)));
  };

  return (
    <Section icon={<Gauge size={16} />} title={DOWNLOAD_TEXTS.title}>
      <form className="download-settings" onSubmit={save} noValidate>
        <label>
          {DOWNLOAD_TEXTS.parallel}
          <input type="number" min={1} max={MAX_PARALLEL} step={1} value={parallel} onChange={(e) => setParallel(e.target.value)} />
        </label>
        <label>
          {DOWNLOAD_TEXTS.limit}
          <input type="number" min={0} max={MAX_LIMIT_KIB} step={1} value={limit} onChange={(e) => setLimit(e.target.value)} />
        </label>
        <button type="submit" className="btn">
          {DOWNLOAD_TEXTS.save}
        </button>
        {message && <p className="muted" role="status">{message}</p>}
      </form>
    </Section>
  );
}
