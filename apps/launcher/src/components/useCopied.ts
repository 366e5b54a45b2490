import { useCallback, useEffect, useRef, useState } from 'react';

/**
 * Copies a text to the clipboard and reports `copied` for `showMs`; a refused write
 * shows nothing.
 */
export function useCopied(showMs: number) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = useCallback(
    async (text: string) => {
      try {
        await navigator.clipboard.writeText(text);
      } catch {
        return;
      }
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), showMs);
    },
    [showMs],
  );
  return { copied, copy };
}
