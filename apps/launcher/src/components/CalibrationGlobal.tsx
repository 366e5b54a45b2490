import { Crosshair } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { invokeTolerant, isInLauncher, listen } from '../bridge';
import { cmd, ev } from '../commands';
import { CALIBRATION_HOLD_MS } from '../config';
import { useSessionStore } from '../stores/sessionStore';
import { holdState, HOLD_TO_CALIBRATE_MS } from '../trackers/calibrationHold';
import type { TrackerRecord } from '../trackers/records';
import { useShortcut } from './useShortcut';

const MOUSE_STATE_POLL_MS = 3000;
const HOLD_SCALE = CALIBRATION_HOLD_MS / HOLD_TO_CALIBRATE_MS;
const HOLD_CHECK_MS = 200 * HOLD_SCALE;
const SHORTCUT_DEBOUNCE_MS = 500;

type Buttons = Pick<TrackerRecord, 'index' | 'connected' | 'trigger' | 'grip'>;

/**
 * Starts a screen calibration from anywhere: trigger + grip held for 10 s on the first
 * connected tracker, or Ctrl+Shift+C.
 */
export function CalibrationGlobal() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const requestCalibration = useSessionStore((s) => s.requestCalibration);
  const trackers = useRef<Buttons[]>([]);
  const [anyConnected, setAnyConnected] = useState(false);
  const [calibrated, setCalibrated] = useState<boolean | null>(null);
  const [countdown, setCountdown] = useState<number | null>(null);

  useEffect(() => {
    if (!isInLauncher()) return;
    const off = listen(ev.trackers_update, ({ payload }) => {
      if (!Array.isArray(payload)) return;
      trackers.current = payload.filter((t) => t.connected);
      setAnyConnected(trackers.current.length > 0);
    });
    let alive = true;
    const poll = async () => {
      const state = await invokeTolerant(cmd.get_mouse_control_state);
      if (alive && state) setCalibrated(state.calibrated === true);
    };
    void poll();
    const pollTimer = setInterval(() => void poll(), MOUSE_STATE_POLL_MS);
    return () => {
      alive = false;
      off();
      clearInterval(pollTimer);
    };
  }, []);

  useEffect(() => {
    let holdStart: number | null = null;
    let heldIndex: number | null = null;
    const timer = setInterval(() => {
      const first = trackers.current[0];
      const held = !!first && !!first.trigger && !!first.grip;
      if (!held || (heldIndex !== null && first.index !== heldIndex)) {
        holdStart = null;
        heldIndex = null;
        setCountdown(null);
        return;
      }
      if (holdStart === null) {
        holdStart = Date.now();
        heldIndex = first.index;
      }
      const state = holdState(Date.now() - holdStart, HOLD_SCALE);
      if (state.kind === 'fire') {
        holdStart = null;
        heldIndex = null;
        setCountdown(null);
        requestCalibration(first.index);
        navigate('/trackers');
      } else {
        setCountdown(state.kind === 'countdown' ? state.seconds : null);
      }
    }, HOLD_CHECK_MS);
    return () => clearInterval(timer);
  }, [navigate, requestCalibration]);

  useShortcut('CmdOrCtrl+Shift+C', SHORTCUT_DEBOUNCE_MS, () => {
    const first = trackers.current[0];
    if (!first) return;
    requestCalibration(first.index);
    navigate('/trackers');
  });

  if (countdown !== null) {
    return (
      <div className="banner banner-calibration" role="status">
        <Crosshair size={16} />
        {t('calibration.countdown', { seconds: countdown })}
      </div>
    );
  }
  if (calibrated === false && anyConnected) {
    return (
      <div className="banner banner-calibration" role="status">
        <Crosshair size={16} />
        <span>
          {t('calibration.needed')} <strong>{t('calibration.needed_hold', { seconds: HOLD_TO_CALIBRATE_MS / 1000 })}</strong>{' '}
          {t('calibration.needed_tracker')} <kbd>Ctrl + Shift + C</kbd> {t('calibration.needed_keyboard')}
        </span>
      </div>
    );
  }
  return null;
}
