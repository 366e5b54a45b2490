/** The numbers of a version text: its first run of digits and dots, split at the dots. */
function numbersOf(version: string): number[] | null {
  const run = /\d+(?:\.\d+)*/.exec(version);
  return run ? run[0].split('.').map(Number) : null;
}

/** Whether version `a` is older than `b`. A text without digits is never older, nor is anything older than it. */
export function isOlder(a: string, b: string): boolean {
  const left = numbersOf(a);
  const right = numbersOf(b);
  if (!left || !right) return false;
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const x = left[i] ?? 0;
    const y = right[i] ?? 0;
    if (x !== y) return x < y;
  }
  return false;
}
