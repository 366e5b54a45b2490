import { Camera, FolderOpen, Wifi } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText, invoke, listen, pickFolder } from '../bridge';
import { cmd, ev, type CameraWifiStatus, type CcapiCompat } from '../commands';
import { afterCameraEvent, fromWatcher, INITIAL_CAMERA, type CameraState } from './camera';
import { CcapiModelsDialog } from './CcapiModelsDialog';
import { CAMERA } from './texts';

/** Where the card remembers the save folder, for when the back end cannot be asked. */
const SAVE_FOLDER_KEY = 'camera.saveFolder';
const WIFI_POLL_MS = 3000;

function rememberFolder(folder: string) {
  try {
    localStorage.setItem(SAVE_FOLDER_KEY, folder);
  } catch {
    // storage refused: the back end still has it
  }
}

function WifiLine({ wifi, usbConnected }: { wifi: CameraWifiStatus | null; usbConnected: boolean }) {
  let line: string | null = null;
  if (wifi?.status === 'discovering' && !usbConnected) line = CAMERA.wifi.discovering;
  else if (wifi?.status === 'suspended_by_usb') line = CAMERA.wifi.suspended;
  else if (wifi?.status === 'connected' && wifi.ip) line = `${CAMERA.wifi.connected}${wifi.model || 'Canon'} (${wifi.ip})`;
  else if (wifi?.status === 'error') line = wifi.error || CAMERA.wifi.unknownError;
  if (!line) return null;
  return (
    <p className="sw-camera-line">
      <Wifi size={14} />
      {line}
    </p>
  );
}

/** The USB camera watcher's state, the save folder and help for cameras that work over Wi-Fi. */
export function CameraCard() {
  const { t } = useTranslation();
  const [camera, setCamera] = useState<CameraState>(INITIAL_CAMERA);
  // Shown while the back end cannot be asked.
  const [storedFolder, setStoredFolder] = useState('');
  const [compat, setCompat] = useState<CcapiCompat | null>(null);
  const [wifi, setWifi] = useState<CameraWifiStatus | null>(null);
  const [toolMessage, setToolMessage] = useState<string | null>(null);
  const [modelsOpen, setModelsOpen] = useState(false);

  useEffect(() => {
    let live = true;
    invoke(cmd.camera_watcher_status).then(
      (s) => {
        if (!live) return;
        setCamera((c) => ({ ...fromWatcher(s), lastPhoto: c.lastPhoto }));
        rememberFolder(s.save_folder);
      },
      () => {
        if (live) setStoredFolder(localStorage.getItem(SAVE_FOLDER_KEY) ?? '');
      },
    );
    const off = listen(ev.camera_event, ({ payload }) => setCamera((c) => afterCameraEvent(c, payload.raw, CAMERA.unknownError)));
    const poll = () =>
      invoke(cmd.camera_wifi_status).then(
        (s) => live && setWifi(s),
        () => undefined,
      );
    void poll();
    const timer = setInterval(poll, WIFI_POLL_MS);
    return () => {
      live = false;
      off();
      clearInterval(timer);
    };
  }, []);

  const connected = camera.status === 'connected';
  const folder = camera.saveFolder || storedFolder;
  const description = connected ? camera.description : null;
  useEffect(() => {
    if (!description) {
      setCompat(null);
      return;
    }
    let live = true;
    invoke(cmd.camera_check_ccapi_compat, { description }).then(
      (c) => live && setCompat(c),
      () => live && setCompat(null),
    );
    return () => {
      live = false;
    };
  }, [description]);

  const chooseFolder = async () => {
    const chosen = await pickFolder();
    if (!chosen) return;
    try {
      await invoke(cmd.camera_save_folder_set, { saveFolder: chosen });
      setCamera((c) => ({ ...c, saveFolder: chosen }));
      rememberFolder(chosen);
    } catch (e) {
      setToolMessage(errorText(e));
    }
  };

  // The watcher starts with the launcher; once stopped (its SDK failed, or it was stopped), from here.
  const stopped = camera.status === 'idle' || camera.status === 'error';
  const startWatcher = async () => {
    try {
      await invoke(cmd.camera_watcher_start, { saveFolder: folder });
      setCamera((c) => ({ ...c, status: 'starting', error: null }));
    } catch (e) {
      setToolMessage(errorText(e));
    }
  };

  const openCanonDownload = async () => {
    const url = await invoke(cmd.camera_ccapi_download_url);
    await invoke(cmd.camera_open_canon_url, { url });
  };

  const activate = async () => {
    try {
      setToolMessage(CAMERA.toolLaunched + (await invoke(cmd.camera_launch_activation_tool, { explicitPath: null })));
    } catch {
      try {
        await openCanonDownload();
        setToolMessage(CAMERA.toolMissing);
      } catch (e) {
        setToolMessage(errorText(e));
      }
    }
  };

  return (
    <section className="sw-card sw-camera" aria-label={CAMERA.title} data-status={camera.status}>
      <header className="sw-card-head">
        <div>
          <h2>
            <Camera size={16} />
            {CAMERA.title}
          </h2>
          <p className="muted">{description || CAMERA.subtitle}</p>
        </div>
        <span className={`sw-pill ${camera.status}`} role="status">
          {CAMERA.status[camera.status] ?? CAMERA.status.idle}
        </span>
      </header>
      {camera.status === 'error' && camera.error && <p className="sw-error">{camera.error}</p>}
      {camera.status === 'idle' && (
        <p className="sw-message">{camera.error ? t('camera_stopped.reason_error', { error: camera.error }) : t('camera_stopped.reason_unknown')}</p>
      )}
      {stopped && (
        <div className="sw-actions">
          <button type="button" className="btn btn-small btn-primary" disabled={!folder} title={folder ? undefined : t('camera_stopped.needs_folder')} onClick={() => void startWatcher()}>
            {t('camera_stopped.start')}
          </button>
        </div>
      )}
      {camera.lastPhoto && <p className="sw-camera-line">{CAMERA.lastPhoto + camera.lastPhoto}</p>}

      <div className="sw-row">
        <FolderOpen size={16} className="muted" />
        <span className="sw-row-text sw-folder">{folder || CAMERA.noFolder}</span>
        <button type="button" className="btn btn-small" title={CAMERA.pickerTitle} onClick={() => void chooseFolder()}>
          {CAMERA.choose}
        </button>
      </div>

      {connected && compat && (
        <div className="sw-ccapi">
          {compat.level === 'compatible' ? (
            <>
              <p>
                {(compat.canonical_model ?? description ?? '') +
                  CAMERA.supports +
                  (compat.activation_required ? CAMERA.activateOnce : CAMERA.preinstalled)}
              </p>
              <div className="sw-actions">
                {compat.activation_required && (
                  <button type="button" className="btn btn-small btn-primary" onClick={() => void activate()}>
                    {CAMERA.activateNow}
                  </button>
                )}
                <button type="button" className="btn btn-small" onClick={() => setModelsOpen(true)}>
                  {CAMERA.tutorial}
                </button>
              </div>
            </>
          ) : (
            <>
              <p>{compat.level === 'not_compatible' ? CAMERA.notCompatible : CAMERA.unknownModel}</p>
              <button type="button" className="btn btn-small" onClick={() => setModelsOpen(true)}>
                {CAMERA.compatibleModels}
              </button>
            </>
          )}
        </div>
      )}
      {toolMessage && <p className="sw-message">{toolMessage}</p>}
      <WifiLine wifi={wifi} usbConnected={connected} />
      <CcapiModelsDialog open={modelsOpen} onClose={() => setModelsOpen(false)} onDownload={() => void openCanonDownload().catch(() => undefined)} />
    </section>
  );
}
