import { invoke } from '../bridge';
import { cmd } from '../commands';
import { MURALIX_GAME_ID } from '../library/commands';
import type { CategoryKey } from './types';

const gameId = MURALIX_GAME_ID;

/** The back-end commands behind the Muralix content page, always for the Muralix game. */
export const muralixCommands = {
  listContent: (folder: CategoryKey, subfolder: string | null) => invoke(cmd.muralix_list_content, { gameId, folder, subfolder }),
  listPathContent: (path: string) => invoke(cmd.muralix_list_path_content, { path }),
  readCameraPath: () => invoke(cmd.muralix_read_camera_path),
  hasDefaults: (folder: CategoryKey) => invoke(cmd.muralix_has_defaults, { gameId, folder }),
  listStickerFilters: () => invoke(cmd.muralix_list_sticker_filters, { gameId, folder: 'stickers' }),
  createFilter: (name: string) => invoke(cmd.muralix_create_subfolder, { gameId, folder: 'stickers', name }),
  renameFilter: (oldName: string, newName: string) =>
    invoke(cmd.muralix_rename_subfolder, { gameId, folder: 'stickers', oldName, newName }),
  deleteFilter: (name: string) => invoke(cmd.muralix_delete_subfolder, { gameId, folder: 'stickers', name }),
  deleteFile: (folder: CategoryKey, filename: string, subfolder: string | null) =>
    invoke(cmd.muralix_delete_file, { gameId, folder, filename, subfolder }),
  deleteCameraPhoto: (folder: string, filename: string) => invoke(cmd.muralix_delete_camera_photo, { folder, filename }),
  restoreDefaults: (folder: CategoryKey) => invoke(cmd.muralix_restore_defaults, { gameId, folder }),
  importFiles: (sourcePaths: string[], folder: CategoryKey, subfolder: string | null) =>
    invoke(cmd.muralix_import_files, { sourcePaths, gameId, folder, subfolder }),
  readImageBytes: (path: string) => invoke(cmd.muralix_read_image_bytes, { path }),
  listUsbDrives: () => invoke(cmd.muralix_list_usb_drives),
  listUsbImages: (drivePath: string) => invoke(cmd.muralix_list_usb_images, { drivePath }),
  exportToUsb: (paths: string[], drivePath: string) => invoke(cmd.muralix_export_to_usb, { paths, drivePath }),
};

export type MuralixCommands = typeof muralixCommands;
