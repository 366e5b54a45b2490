/** A file size as the page prints it: bytes ("o"), whole kibibytes ("Ko"), mebibytes with one decimal ("Mo"). */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} o`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} Ko`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} Mo`;
}
