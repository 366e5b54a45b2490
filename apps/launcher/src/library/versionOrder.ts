const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

/** Numeric parts compare as numbers, others as text with their digits read as numbers. */
function compareParts(a: readonly string[], b: readonly string[], missing: string): number {
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = a[i] ?? missing;
    const y = b[i] ?? missing;
    const order = /^\d+$/.test(x) && /^\d+$/.test(y) ? Math.sign(Number(x) - Number(y)) : collator.compare(x, y);
    if (order !== 0) return order;
  }
  return 0;
}

/**
 * Orders two version texts as people read them: 1.10.0 after 1.2.0, 1.0 equal to 1.0.0,
 * and a pre-release (1.0.0-beta) before its release. Build metadata after "+" is ignored.
 */
export function compareVersions(a: string, b: string): number {
  const split = (v: string) => {
    const [core = '', ...pre] = v.trim().replace(/^v/i, '').split('+')[0]!.split('-');
    return { core: core.split('.'), pre: pre.join('-') };
  };
  const x = split(a);
  const y = split(b);
  const core = compareParts(x.core, y.core, '0');
  if (core !== 0) return core;
  if (x.pre === y.pre) return 0;
  if (!x.pre) return 1;
  if (!y.pre) return -1;
  return compareParts(x.pre.split('.'), y.pre.split('.'), '');
}

/** Choosing `chosen` would replace the installed version by an older one. */
export function isDowngrade(chosen: string, installed: string | undefined): boolean {
  return installed !== undefined && installed !== '' && compareVersions(chosen, installed) < 0;
}
