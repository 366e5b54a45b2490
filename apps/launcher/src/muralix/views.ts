import type { MuralixCommands } from './commands';
import { groupOf, STICKERS, type CategoryKey, type ContentItem, type FilterItem } from './types';

type Commands = Pick<
  MuralixCommands,
  | 'listContent'
  | 'listPathContent'
  | 'readCameraPath'
  | 'hasDefaults'
  | 'listStickerFilters'
  | 'deleteFile'
  | 'deleteCameraPhoto'
>;

export interface View {
  items: ContentItem[];
  hasDefaults: boolean;
  /** The camera folder the photos were listed from; null when they come from the library. */
  cameraFolder: string | null;
}

/**
 * The images of a category (and sticker filter). Photos come from the camera folder that
 * the Muralix settings name, else from the library's photo folder. Any failure shows an
 * empty view.
 */
export async function loadView(commands: Commands, category: CategoryKey, filter: string | null): Promise<View> {
  const cameraFolder = category === 'photo' ? (await commands.readCameraPath().catch(() => null)) || null : null;
  const items = await listItems(commands, category, filter, cameraFolder).catch(() => [] as ContentItem[]);
  const hasDefaults = groupOf(category) === 'content' ? await commands.hasDefaults(category).catch(() => false) : false;
  return { items, hasDefaults, cameraFolder };
}

function listItems(
  commands: Commands,
  category: CategoryKey,
  filter: string | null,
  cameraFolder: string | null,
): Promise<ContentItem[]> {
  if (cameraFolder) return commands.listPathContent(cameraFolder);
  return commands.listContent(category, category === STICKERS ? filter : null);
}

export interface Filters {
  filters: FilterItem[];
  rootCount: number;
}

export async function loadFilters(commands: Commands): Promise<Filters> {
  const [filters, root] = await Promise.all([
    commands.listStickerFilters().catch(() => [] as FilterItem[]),
    commands.listContent(STICKERS, null).catch(() => [] as ContentItem[]),
  ]);
  return { filters, rootCount: root.length };
}

/**
 * Deletes the selected items one by one, in listing order, in the folder they were listed
 * from (the camera folder's photos there); how many went, how many failed, and the first
 * failure's reason.
 */
export async function deleteSelected(
  commands: Commands,
  items: ContentItem[],
  selection: ReadonlySet<string>,
  category: CategoryKey,
  filter: string | null,
  cameraFolder: string | null = null,
): Promise<{ deleted: number; errors: number; reason?: unknown }> {
  let deleted = 0;
  let errors = 0;
  let reason: unknown;
  for (const item of items) {
    if (!selection.has(item.path)) continue;
    try {
      if (category === 'photo' && cameraFolder) await commands.deleteCameraPhoto(cameraFolder, item.name);
      else await commands.deleteFile(category, item.name, category === STICKERS ? filter : null);
      deleted += 1;
    } catch (e) {
      if (errors === 0) reason = e;
      errors += 1;
    }
  }
  return errors === 0 ? { deleted, errors } : { deleted, errors, reason };
}

/** The trimmed new name of a filter being renamed, or null when nothing is to be called. */
export function renameTarget(oldName: string, typed: string): string | null {
  const name = typed.trim();
  return name === '' || name === oldName ? null : name;
}

/** The selection with `path` added, or removed when it was in. */
export function toggled(selection: ReadonlySet<string>, path: string): ReadonlySet<string> {
  const next = new Set(selection);
  if (!next.delete(path)) next.add(path);
  return next;
}

/** Every item's path, or none once all are selected. */
export function allOrNone(selection: ReadonlySet<string>, items: ContentItem[]): ReadonlySet<string> {
  return selection.size === items.length && items.length > 0 ? new Set() : new Set(items.map((i) => i.path));
}
