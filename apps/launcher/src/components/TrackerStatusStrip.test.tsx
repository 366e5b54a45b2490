import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ev } from '../commands';
import { installFakeShell } from '../testing/fakeShell';
import { trackerRecord } from '../trackers/testRecords';
import { TrackerStatusStrip } from './TrackerStatusStrip';

afterEach(() => {
  cleanup();
  delete window.quorix;
});

describe('tracker status strip', () => {
  it('empties when the tracker loop reports SteamVR gone, and fills again with the next update', async () => {
    const shell = installFakeShell({ answers: { start_tracker_stream: () => null, list_lighthouses: () => [] } });
    render(<TrackerStatusStrip />);
    await act(async () => undefined);
    const live = () => {
      shell.emit(ev.trackers_update, [trackerRecord({ index: 1, serial: 'LHR-A' }), trackerRecord({ index: 2, serial: 'LHR-B' })]);
      shell.emit(ev.lighthouses_update, [{ index: 0, serial: 'LHB-1', model: 'Valve SR Imp', connected: true, valid: true }]);
    };
    act(live);
    expect(screen.getByTestId('tracker-strip').textContent).toContain('LHB-1');

    act(() => shell.emit(ev.trackers_error, "SteamVR n'est pas démarré"));
    expect(screen.queryByTestId('tracker-strip')).toBeNull();

    act(live);
    expect(screen.getByTestId('tracker-strip').textContent).toContain('LHR-B');
  });
});
