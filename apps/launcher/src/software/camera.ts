import type { CameraWatcherStatus } from '../commands';

export type CameraStatus = CameraWatcherStatus['status'];

export interface CameraState {
  status: CameraStatus;
  description: string | null;
  portName: string | null;
  deviceSubType: number | null;
  error: string | null;
  lastPhoto: string | null;
  /** Where photos go, as the watcher last said. */
  saveFolder: string | null;
}

export const INITIAL_CAMERA: CameraState = {
  status: 'idle',
  description: null,
  portName: null,
  deviceSubType: null,
  error: null,
  lastPhoto: null,
  saveFolder: null,
};

export const fromWatcher = (s: CameraWatcherStatus): CameraState => ({
  status: s.status,
  description: s.device_description,
  portName: s.port_name,
  deviceSubType: s.device_sub_type,
  error: s.error,
  lastPhoto: null,
  saveFolder: s.save_folder,
});

const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);

/**
 * The card's state after one camera event (its `raw` JSON text). Events of the Wi-Fi
 * downloader and texts that are not an event object leave it as it was.
 */
export function afterCameraEvent(state: CameraState, raw: string, unknownError: string): CameraState {
  let fields: Record<string, unknown>;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return state;
    fields = parsed as Record<string, unknown>;
  } catch {
    return state;
  }
  if (fields.source === 'wifi') return state;
  switch (fields.event) {
    case 'sdk_loaded':
      return { ...state, status: 'starting', error: null, saveFolder: text(fields.save_folder) ?? state.saveFolder };
    case 'sdk_ready':
      return { ...state, status: 'starting', error: null };
    case 'waiting_for_camera':
      return { ...state, status: 'waiting', error: null };
    case 'camera_connected':
      return {
        ...state,
        status: 'connected',
        error: null,
        description: text(fields.description),
        portName: text(fields.port_name),
        deviceSubType: typeof fields.device_sub_type === 'number' ? fields.device_sub_type : null,
      };
    case 'camera_disconnected':
    case 'camera_session_ended':
      return { ...state, status: 'session_ended' };
    case 'error':
      return { ...state, status: 'error', error: text(fields.message) || unknownError };
    case 'stopped':
      return { ...state, status: 'idle' };
    case 'photo':
      return { ...state, lastPhoto: text(fields.filename) ?? state.lastPhoto };
    default:
      return state;
  }
}
