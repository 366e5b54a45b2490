import { Gamepad2 } from 'lucide-react';
import { useState } from 'react';

/** The game's cover, or the placeholder when there is none or it cannot be loaded (offline). */
export function GameCover({ url }: { url: string | null }) {
  const [failed, setFailed] = useState<string | null>(null);
  if (!url || failed === url) return <Gamepad2 size={48} className="cover-placeholder" />;
  return <img src={url} alt="" draggable={false} loading="lazy" onError={() => setFailed(url)} />;
}
