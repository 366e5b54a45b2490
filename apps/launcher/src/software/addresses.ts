/**
 * Download addresses of the Software page's catalogue. They are settings of the built page
 * (its `quorix-software-download-base`, which placing the UI for a server rewrites, else
 * VITE_SOFTWARE_DOWNLOAD_BASE when built): with a folder, every package is fetched from it
 * under its own file name (a venue's mirror, or the development API server); without it,
 * from the vendor where its address is public and stable. DNP publishes its packages
 * behind pages that change, so they need the setting.
 */
const DIRECTX_JUNE_2010 =
  'https://download.microsoft.com/download/8/4/A/84A35BF1-DAFE-4AE8-82AF-AD2AE20B6B14/directx_Jun2010_redist.exe';

const VENDOR: Readonly<Record<string, string>> = { 'directx_Jun2010_redist.exe': DIRECTX_JUNE_2010 };

function configuredFolder(): string | undefined {
  const meta = typeof document === 'undefined' ? null : document.querySelector<HTMLMetaElement>('meta[name="quorix-software-download-base"]');
  // A page that carries the setting is authoritative, an empty one included.
  if (meta) return /^https?:\/\//.test(meta.content) ? meta.content : undefined;
  return import.meta.env.VITE_SOFTWARE_DOWNLOAD_BASE;
}

/** The address of one package, or null when none is configured. */
export function downloadAddress(filename: string, base: string | undefined = configuredFolder()): string | null {
  const folder = (base ?? '').trim().replace(/\/+$/, '');
  if (folder) return `${folder}/${encodeURIComponent(filename)}`;
  return VENDOR[filename] ?? null;
}
