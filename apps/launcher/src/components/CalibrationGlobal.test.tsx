import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router-dom';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ev } from '../commands';
import { useSessionStore } from '../stores/sessionStore';
import { installFakeShell } from '../testing/fakeShell';
import { trackerRecord } from '../trackers/testRecords';
import { CalibrationGlobal } from './CalibrationGlobal';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.quorix;
});

describe('global calibration shortcut', () => {
  it('asks for a calibration of the first connected tracker, once per half second', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const shell = installFakeShell({ answers: { get_mouse_control_state: () => null } });
    render(
      <MemoryRouter initialEntries={['/']}>
        <CalibrationGlobal />
        <Routes>
          <Route path="/" element={<p>library</p>} />
          <Route path="/trackers" element={<p>trackers</p>} />
        </Routes>
      </MemoryRouter>,
    );
    act(() => shell.emit(ev.trackers_update, [trackerRecord({ index: 2, connected: false }), trackerRecord({ index: 5 })]));
    const press = () => fireEvent.keyDown(window, { key: 'C', ctrlKey: true, shiftKey: true });
    press();
    expect(await screen.findByText('trackers')).toBeTruthy();
    expect(useSessionStore.getState().consumeCalibrationRequest()).toBe(5);
    press();
    expect(useSessionStore.getState().pendingCalibration).toBeNull();
    vi.setSystemTime(Date.now() + 600);
    press();
    expect(useSessionStore.getState().consumeCalibrationRequest()).toBe(5);
  });
});
