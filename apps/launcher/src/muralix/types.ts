/** One image of the Muralix library, of a USB drive or of the camera folder, as the back end lists it. */
export interface ContentItem {
  name: string;
  path: string;
  size: number;
  is_default: boolean;
}

/** A sticker filter: a subfolder of the stickers category. */
export interface FilterItem {
  name: string;
  count: number;
}

export interface UsbDrive {
  path: string;
  label: string;
}

export type CategoryGroup = 'content' | 'output';

export const CATEGORIES = [
  { key: 'backgrounds', group: 'content' },
  { key: 'stickers', group: 'content' },
  { key: 'banners', group: 'content' },
  { key: 'photo', group: 'output' },
  { key: 'save', group: 'output' },
  { key: 'print', group: 'output' },
] as const satisfies readonly { key: string; group: CategoryGroup }[];

export type CategoryKey = (typeof CATEGORIES)[number]['key'];

export const STICKERS: CategoryKey = 'stickers';

export function groupOf(category: CategoryKey): CategoryGroup {
  return CATEGORIES.find((c) => c.key === category)?.group ?? 'content';
}

export type Banner = { type: 'success' | 'error'; message: string };
