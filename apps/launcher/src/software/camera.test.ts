import { describe, expect, it } from 'vitest';
import { afterCameraEvent, INITIAL_CAMERA, type CameraState } from './camera';

const connected: CameraState = { ...INITIAL_CAMERA, status: 'connected', description: 'Canon EOS R6', portName: 'usb:1', deviceSubType: 1 };

describe('camera events', () => {
  it.each<[string, CameraState, object | string, Partial<CameraState>]>([
    ['the SDK loading, with its save folder', INITIAL_CAMERA, { event: 'sdk_loaded', dll: '/x', save_folder: '/photos' }, { status: 'starting', saveFolder: '/photos' }],
    ['the SDK ready', INITIAL_CAMERA, { event: 'sdk_ready' }, { status: 'starting' }],
    ['waiting for a camera', INITIAL_CAMERA, { event: 'waiting_for_camera' }, { status: 'waiting' }],
    [
      'a camera plugged in',
      INITIAL_CAMERA,
      { event: 'camera_connected', description: 'Canon EOS R6', port_name: 'usb:1', device_sub_type: 1 },
      { status: 'connected', description: 'Canon EOS R6', portName: 'usb:1', deviceSubType: 1 },
    ],
    ['a shot', connected, { event: 'photo', filename: 'IMG_0001.JPG', path: '/p', size: 3 }, { status: 'connected', lastPhoto: 'IMG_0001.JPG' }],
    ['unplugged', connected, { event: 'camera_disconnected' }, { status: 'session_ended' }],
    ['session ended', connected, { event: 'camera_session_ended' }, { status: 'session_ended' }],
    ['an error with its text', connected, { event: 'error', message: 'EdsOpenSession : 0x80' }, { status: 'error', error: 'EdsOpenSession : 0x80' }],
    ['an error without one', connected, { event: 'error' }, { status: 'error', error: 'Erreur inconnue' }],
    ['stopped', connected, { event: 'stopped' }, { status: 'idle' }],
    ['the Wi-Fi source is not the USB card', connected, { event: 'camera_disconnected', source: 'wifi' }, { status: 'connected' }],
    ['a text that is not JSON', connected, 'nope{', { status: 'connected' }],
    ['JSON that is not an object', connected, '[1]', { status: 'connected' }],
  ])('%s', (_, state, event, expected) => {
    const raw = typeof event === 'string' ? event : JSON.stringify(event);
    expect(afterCameraEvent(state, raw, 'Erreur inconnue')).toMatchObject(expected);
  });
});
