import { ImageIcon, Loader2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { muralixCommands } from './commands';

type State = { kind: 'waiting' } | { kind: 'shown'; url: string } | { kind: 'failed' };

/**
 * A thumbnail whose bytes are asked of the back end only once the tile scrolls into view.
 * The image decodes asynchronously (off the main thread where the browser can), and its
 * object URL is released when the tile goes away.
 */
export function Thumbnail({ path, alt }: { path: string; alt: string }) {
  const holder = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState(false);
  const [state, setState] = useState<State>({ kind: 'waiting' });

  useEffect(() => {
    const element = holder.current;
    if (!element || visible) return;
    if (typeof IntersectionObserver === 'undefined') {
      setVisible(true);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          setVisible(true);
          observer.disconnect();
        }
      },
      { rootMargin: '200px' },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [visible]);

  useEffect(() => {
    if (!visible) return;
    let url: string | null = null;
    let cancelled = false;
    muralixCommands
      .readImageBytes(path)
      .then((bytes) => {
        if (cancelled) return;
        url = URL.createObjectURL(new Blob([new Uint8Array(bytes)]));
        setState({ kind: 'shown', url });
      })
      .catch(() => {
        if (!cancelled) setState({ kind: 'failed' });
      });
    return () => {
      cancelled = true;
      if (url) URL.revokeObjectURL(url);
    };
  }, [visible, path]);

  return (
    <div ref={holder} className="muralix-thumb" data-state={state.kind}>
      {state.kind === 'shown' && <img src={state.url} alt={alt} decoding="async" draggable={false} />}
      {state.kind === 'waiting' && <Loader2 className="spin" size={20} />}
      {state.kind === 'failed' && <ImageIcon size={24} />}
    </div>
  );
}
