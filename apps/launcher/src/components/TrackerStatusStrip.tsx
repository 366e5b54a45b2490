import { useEffect, useState } from 'react';
import { invokeTolerant, listen } from '../bridge';
import { cmd, ev } from '../commands';
import {
  poseState,
  sameLighthouses,
  sameStrip,
  stripTrackers,
  type LighthouseRecord,
  type StripTracker,
} from '../trackers/records';
import { BatteryGauge } from './BatteryGauge';

/**
 * Bottom strip: every connected tracker and every base station with its pose state, until the
 * tracker loop reports that it cannot read them (SteamVR stopped, gone or failing).
 */
export function TrackerStatusStrip() {
  const [trackers, setTrackers] = useState<StripTracker[]>([]);
  const [lighthouses, setLighthouses] = useState<LighthouseRecord[]>([]);

  useEffect(() => {
    const updateLighthouses = (next: LighthouseRecord[]) =>
      setLighthouses((current) => (sameLighthouses(current, next) ? current : next));
    void invokeTolerant(cmd.start_tracker_stream);
    const offTrackers = listen(ev.trackers_update, ({ payload }) => {
      if (!Array.isArray(payload)) return;
      const next = stripTrackers(payload);
      setTrackers((current) => (sameStrip(current, next) ? current : next));
    });
    const offLighthouses = listen(ev.lighthouses_update, ({ payload }) => {
      if (Array.isArray(payload)) updateLighthouses(payload);
    });
    const offError = listen(ev.trackers_error, () => {
      setTrackers([]);
      setLighthouses([]);
    });
    void invokeTolerant(cmd.list_lighthouses).then((list) => {
      if (Array.isArray(list)) updateLighthouses(list);
    });
    return () => {
      offTrackers();
      offLighthouses();
      offError();
    };
  }, []);

  if (trackers.length === 0 && lighthouses.length === 0) return null;

  return (
    <footer className="status-strip" data-testid="tracker-strip">
      {trackers.map((t) => (
        <span key={`t${t.index}`} className="status-item">
          <span className={`dot ${poseState(t)}`} />
          {t.serial}
          <BatteryGauge level={t.battery} charging={t.is_charging === true} title={t.is_charging ? 'En charge' : 'Sur batterie'} />
        </span>
      ))}
      {lighthouses.map((l) => (
        <span key={`l${l.index}`} className="status-item" title={l.model}>
          <span className={`dot ${poseState(l)}`} />
          {l.serial}
        </span>
      ))}
    </footer>
  );
}
