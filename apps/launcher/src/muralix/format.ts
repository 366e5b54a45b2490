import i18n from '../i18n';

/** A file size as the page prints it: bytes ("o"), whole kibibytes ("Ko"), mebibytes with one decimal ("Mo"); "B", "KB", "MB" in English. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return i18n.t('sizes.bytes', { value: bytes });
  if (bytes < 1024 * 1024) return i18n.t('sizes.kib', { value: Math.round(bytes / 1024) });
  return i18n.t('sizes.mib', { value: (bytes / (1024 * 1024)).toFixed(1) });
}
