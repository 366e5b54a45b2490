import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import i18n from 'i18next';
import { Profiler } from 'react';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cmd, ev, type EventName } from '../commands';
import { en } from '../i18n/en';
import { frPages } from '../i18n/fr';
import { installFakeShell } from '../testing/fakeShell';
import { useSessionStore } from '../stores/sessionStore';
import { trackerRecord } from '../trackers/testRecords';
import TrackersPage from './TrackersPage';

beforeAll(async () => {
  await i18n.use(initReactI18next).init({
    lng: 'fr',
    resources: { en: { translation: en }, fr: { translation: frPages } },
    interpolation: { escapeValue: false },
  });
});

afterEach(async () => {
  cleanup();
  await i18n.changeLanguage('fr');
  vi.useRealTimers();
  delete window.quorix;
});

type Answers = Parameters<typeof installFakeShell>[0] extends infer O ? (O extends { answers?: infer A } ? A : never) : never;

/** A machine whose SteamVR answers as given; every tracker command succeeds unless overridden. */
function machine(answers: Answers = {}) {
  const shell = installFakeShell({
    answers: {
      check_steamvr_running: () => true,
      start_tracker_stream: () => null,
      get_available_tracker_roles: () => [{ key: '', label: 'Aucun' }],
      steamvr_restart_needed: () => false,
      stop_tracker_pairing: () => null,
      close_steamvr_pairing: () => null,
      shutdown_vr: () => null,
      ...answers,
    },
  });
  const emit = (event: EventName, payload: unknown) =>
    act(() => {
      shell.emit(event, payload);
    });
  return { shell, emit };
}

const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

describe('Trackers page', () => {
  it('keeps the start-up steps while vrserver is not up yet, then subscribes again once ready', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'setTimeout'] });
    let up = false;
    const { shell, emit } = machine({ check_steamvr_running: () => up, start_steamvr: () => new Promise(() => undefined) });
    render(<TrackersPage />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'Démarrer SteamVR' }));
    expect(shell.called(cmd.start_steamvr)).toBe(1);
    for (const label of ['Vérification', 'Lancement', 'Démarrage vrserver', 'Prêt']) expect(screen.getByText(label)).toBeTruthy();

    emit(ev.steamvr_startup, { status: 'waiting', message: 'Démarrage de vrserver… (1s)' });
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(shell.called(cmd.check_steamvr_running)).toBeGreaterThanOrEqual(2);
    expect(screen.getByText('Démarrage vrserver').closest('li')?.getAttribute('aria-current')).toBe('step');
    expect(screen.queryByRole('button', { name: 'Démarrer SteamVR' })).toBeNull();

    up = true;
    const streams = shell.called(cmd.start_tracker_stream);
    emit(ev.steamvr_startup, { status: 'ready', message: 'SteamVR prêt' });
    expect(screen.getByText('SteamVR actif')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(shell.called(cmd.start_tracker_stream)).toBe(streams + 1);
  });

  it('shows a failed start in the panel', async () => {
    const { emit } = machine({ check_steamvr_running: () => false, start_steamvr: () => Promise.reject('SteamVR introuvable') });
    render(<TrackersPage />);
    fireEvent.click(await screen.findByRole('button', { name: 'Démarrer SteamVR' }));
    emit(ev.steamvr_startup, { status: 'error', message: "SteamVR introuvable. Installez-le depuis l'onglet Logiciels." });
    expect(await screen.findByText("SteamVR introuvable. Installez-le depuis l'onglet Logiciels.")).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Démarrer SteamVR' })).toBeTruthy();
  });

  it('draws a burst of tracker updates once', async () => {
    const { emit } = machine();
    let commits = 0;
    render(
      <Profiler id="page" onRender={() => commits++}>
        <TrackersPage />
      </Profiler>,
    );
    emit(ev.trackers_update, [trackerRecord({ x: 0 })]);
    await screen.findByText('0.000, 1.000, 0.000');
    await nextFrame();
    const before = commits;
    for (let i = 1; i <= 60; i++) emit(ev.trackers_update, [trackerRecord({ x: i / 100 })]);
    await nextFrame();
    expect(screen.getByText('0.600, 1.000, 0.000')).toBeTruthy();
    expect(commits - before).toBe(1);
  });

  it('announces a paired tracker without closing, and stops pairing on close', async () => {
    const { shell, emit } = machine({ start_tracker_pairing: () => 'DNG-0002' });
    render(<TrackersPage />);
    emit(ev.trackers_update, [trackerRecord({ serial: 'LHR-A' })]);
    fireEvent.click(await screen.findByRole('button', { name: /Appairer un tracker/ }));
    expect(await screen.findByText('Récepteur : DNG-0002 · fenêtre ~2 min')).toBeTruthy();
    emit(ev.trackers_update, [trackerRecord({ serial: 'LHR-A' }), trackerRecord({ index: 4, serial: 'LHR-B' })]);
    expect(await screen.findByText('Tracker appairé ! (LHR-B)')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: "Appairage d'un tracker" })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Terminer' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(shell.called(cmd.stop_tracker_pairing)).toBe(1);
    expect(shell.called(cmd.close_steamvr_pairing)).toBe(0);
  });

  it("offers SteamVR's window when no receiver is free, and closes it on close", async () => {
    const noDongle = 'Aucun récepteur (dongle) détecté. Branchez un dongle USB SteamVR et réessayez.';
    const { shell, emit } = machine({ start_tracker_pairing: () => Promise.reject(noDongle), open_steamvr_pairing: () => null });
    render(<TrackersPage />);
    emit(ev.trackers_update, []);
    fireEvent.click(await screen.findByRole('button', { name: /Appairer un tracker/ }));
    expect(await screen.findByText(noDongle)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: "Ouvrir l'écran SteamVR à la place" }));
    expect(await screen.findByText('Appairez depuis la fenêtre SteamVR affichée.')).toBeTruthy();
    expect(shell.called(cmd.open_steamvr_pairing)).toBe(1);
    fireEvent.click(screen.getByRole('button', { name: 'Terminer' }));
    expect(shell.called(cmd.close_steamvr_pairing)).toBe(1);
    expect(shell.called(cmd.stop_tracker_pairing)).toBe(0);
  });

  it('replaces the trackers by the stream error, and retries through a new connection', async () => {
    const { shell, emit } = machine();
    render(<TrackersPage />);
    emit(ev.trackers_update, [trackerRecord({ serial: 'LHR-A' })]);
    const serial = { selector: '.tracker-serial' };
    expect(await screen.findByText('LHR-A', serial)).toBeTruthy();
    emit(ev.trackers_error, "SteamVR s'est fermé. Reconnexion possible.");
    expect(await screen.findByText('Impossible de se connecter à SteamVR')).toBeTruthy();
    expect(screen.getByText("SteamVR s'est fermé. Reconnexion possible.")).toBeTruthy();
    expect(screen.queryByText('LHR-A', serial)).toBeNull();

    const streams = shell.called(cmd.start_tracker_stream);
    fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    expect(await screen.findByText('Connexion à SteamVR…')).toBeTruthy();
    await waitFor(() => expect(shell.called(cmd.start_tracker_stream)).toBe(streams + 1));
    const order = shell.calls.map(([name]) => name);
    expect(order.lastIndexOf(cmd.shutdown_vr)).toBeLessThan(order.lastIndexOf(cmd.start_tracker_stream));
    emit(ev.trackers_update, [trackerRecord({ serial: 'LHR-A' })]);
    expect(await screen.findByText('LHR-A', serial)).toBeTruthy();
  });

  describe('screen calibration and mouse control', () => {
    const monitor = { id: 'DP-1', x: 0, y: 0, width: 1920, height: 1080, is_primary: true };
    const calibratedState = {
      calibrated: true,
      active: true,
      tracker_index: 4,
      click_input: 'trigger' as const,
      pointer_axis_label: '+Y',
      tip_offset: [0, 0, 0] as [number, number, number],
      preset: 'simple',
    };
    const calibrating = () =>
      machine({
        list_monitors: () => [monitor],
        cover_monitor: () => null,
        set_always_on_top: () => null,
        record_calibration_point: () => null,
        save_calibration: () => null,
        set_mouse_control: () => null,
        get_mouse_control_state: () => calibratedState,
      });
    /** Presses a button once it is enabled (it is not while the monitors are being listed). */
    const press = async (name: string) => {
      const button = await screen.findByRole('button', { name });
      await waitFor(() => expect(button).toHaveProperty('disabled', false));
      fireEvent.click(button);
    };
    const argsOf = (shell: ReturnType<typeof installFakeShell>, name: string) => shell.calls.filter(([n]) => n === name).map(([, a]) => a);

    it('records three points, by button and by a fresh tracker press, then checks with the mouse control on', async () => {
      const { shell, emit } = calibrating();
      render(<TrackersPage />);
      emit(ev.trackers_update, [trackerRecord({ index: 4 })]);
      fireEvent.click(await screen.findByRole('button', { name: 'Calibrer maintenant' }));
      await screen.findByText("Calibration de l'écran — Étape 1/3");
      await waitFor(() => expect(argsOf(shell, cmd.cover_monitor)).toEqual([{ x: 0, y: 0, w: 1920, h: 1080 }]));

      await press('Enregistrer ce point et passer au suivant');
      await screen.findByText("Calibration de l'écran — Étape 2/3");
      emit(ev.trackers_update, [trackerRecord({ index: 4, button_pressed: true })]);
      await screen.findByText("Calibration de l'écran — Étape 3/3");
      // Still held: no second point.
      emit(ev.trackers_update, [trackerRecord({ index: 4, button_pressed: true, x: 0.5 })]);
      await nextFrame();
      expect(shell.called(cmd.record_calibration_point)).toBe(2);

      await press('Enregistrer et terminer');
      await screen.findByText('Calibration enregistrée — testez-la maintenant');
      expect(argsOf(shell, cmd.record_calibration_point)).toEqual([0, 1, 2].map((step) => ({ trackerIndex: 4, step, monitorId: 'DP-1' })));
      expect(argsOf(shell, cmd.set_mouse_control)).toEqual([{ active: true, trackerIndex: 4 }]);
      const order = shell.calls.map(([n]) => n);
      expect(order.indexOf(cmd.save_calibration)).toBeLessThan(order.indexOf(cmd.set_mouse_control));

      fireEvent.click(screen.getByRole('button', { name: 'Valider la calibration' }));
      expect(await screen.findByText('Le tracker contrôle le curseur en temps réel.')).toBeTruthy();
      expect(argsOf(shell, cmd.set_always_on_top)).toEqual([{ enabled: false }]);
      expect(screen.getByText('Calibré')).toBeTruthy();
    });

    describe('the window while calibrating', () => {
      const windowCalls = [cmd.get_window_state, cmd.restore_window_state, cmd.cover_monitor, cmd.set_always_on_top] as string[];
      /** A desktop window in the given state; each window call is kept with the time it arrived. */
      const desktopWindow = (state: { maximized: boolean; fullscreen: boolean; always_on_top: boolean }, answers: Answers = {}) => {
        const remembered = { x: 40, y: 30, width: 1100, height: 700, ...state };
        const times: number[] = [];
        const stamp = () => {
          times.push(performance.now());
          return null;
        };
        const { shell, emit } = machine({
          list_monitors: () => [monitor],
          get_window_state: () => (times.push(performance.now()), remembered),
          restore_window_state: stamp,
          cover_monitor: stamp,
          set_always_on_top: stamp,
          ...answers,
        });
        const calls = () => shell.calls.filter(([n]) => windowCalls.includes(n));
        return { shell, emit, remembered, times, calls };
      };
      const restoreArgs = (s: { x: number; y: number; width: number; height: number; maximized: boolean; fullscreen: boolean; always_on_top: boolean }) => ({
        x: s.x,
        y: s.y,
        width: s.width,
        height: s.height,
        maximized: s.maximized,
        fullscreen: s.fullscreen,
        alwaysOnTop: s.always_on_top,
      });
      const cover = [cmd.cover_monitor, { x: 0, y: 0, w: 1920, h: 1080 }];

      it.each([
        { name: 'normal', maximized: false, fullscreen: false, always_on_top: false, leaving: [] },
        { name: 'maximised', maximized: true, fullscreen: false, always_on_top: false, leaving: [{ maximized: false, fullscreen: false }] },
        { name: 'full screen and on top', maximized: false, fullscreen: true, always_on_top: true, leaving: [{ maximized: false, fullscreen: false }] },
        {
          name: 'maximised and full screen',
          maximized: true,
          fullscreen: true,
          always_on_top: false,
          leaving: [
            { maximized: false, fullscreen: true },
            { maximized: false, fullscreen: false },
          ],
        },
      ])('a $name window leaves its states one at a time, is covered, and comes back as it was on Escape', async ({ leaving, ...state }) => {
        const { emit, remembered, times, calls } = desktopWindow(state);
        render(<TrackersPage />);
        emit(ev.trackers_update, [trackerRecord({ index: 4 })]);
        fireEvent.click(await screen.findByRole('button', { name: 'Calibrer maintenant' }));
        await waitFor(() => expect(calls().at(-1)?.[0]).toBe(cmd.cover_monitor));
        const before = restoreArgs(remembered);
        expect(calls()).toEqual([
          [cmd.get_window_state, {}],
          ...leaving.map((change) => [cmd.restore_window_state, { ...before, ...change }]),
          cover,
        ]);
        // The window manager is given its pause after each change, before the next one.
        for (let i = 1; i <= leaving.length; i += 1) expect(times[i + 1]! - times[i]!).toBeGreaterThanOrEqual(29);

        fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
        await waitFor(() => expect(calls().at(-1)).toEqual([cmd.restore_window_state, before]));
        expect(calls()).toHaveLength(leaving.length + 3);
        expect(screen.queryByRole('dialog')).toBeNull();
      });

      it('leaves the window alone when closed while the monitors are still being listed', async () => {
        let listed: (m: (typeof monitor)[]) => void = () => undefined;
        const { emit, calls } = desktopWindow(
          { maximized: true, fullscreen: false, always_on_top: false },
          { list_monitors: () => new Promise((resolve) => (listed = resolve)) },
        );
        render(<TrackersPage />);
        emit(ev.trackers_update, [trackerRecord({ index: 4 })]);
        fireEvent.click(await screen.findByRole('button', { name: 'Calibrer maintenant' }));
        fireEvent.keyDown(await screen.findByRole('dialog'), { key: 'Escape' });
        await act(async () => listed([monitor]));
        await nextFrame();
        expect(calls()).toEqual([]);
      });

      it('puts the window back when the page is left in the middle of a calibration', async () => {
        const { emit, remembered, calls } = desktopWindow({ maximized: true, fullscreen: false, always_on_top: false });
        const { unmount } = render(<TrackersPage />);
        emit(ev.trackers_update, [trackerRecord({ index: 4 })]);
        fireEvent.click(await screen.findByRole('button', { name: 'Calibrer maintenant' }));
        await waitFor(() => expect(calls().at(-1)?.[0]).toBe(cmd.cover_monitor));
        unmount();
        await waitFor(() => expect(calls().at(-1)).toEqual([cmd.restore_window_state, restoreArgs(remembered)]));
      });
    });

    it('shows a failed point and stays on it', async () => {
      const { emit } = machine({ list_monitors: () => [monitor], record_calibration_point: () => Promise.reject("Le tracker n'a pas de position valide") });
      const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
      render(<TrackersPage />);
      emit(ev.trackers_update, [trackerRecord()]);
      fireEvent.click(await screen.findByRole('button', { name: 'Calibrer maintenant' }));
      await press('Enregistrer ce point et passer au suivant');
      await waitFor(() => expect(alert).toHaveBeenCalledWith("Erreur de calibration: Le tracker n'a pas de position valide"));
      expect(screen.getByText("Calibration de l'écran — Étape 1/3")).toBeTruthy();
    });

    it('opens the calibration asked for from elsewhere, for that tracker', async () => {
      calibrating();
      useSessionStore.getState().requestCalibration(7);
      render(<TrackersPage />);
      await screen.findByText("Calibration de l'écran — Étape 1/3");
      expect(useSessionStore.getState().pendingCalibration).toBeNull();
    });

    it('turns the mouse control on and off with Ctrl+Shift+M, once per half second', async () => {
      vi.useFakeTimers({ toFake: ['Date'] });
      let active = false;
      const { shell, emit } = machine({
        load_calibration: () => true,
        get_mouse_control_state: () => ({ ...calibratedState, active }),
        set_mouse_control: (args) => {
          active = args.active;
          return null;
        },
      });
      render(<TrackersPage />);
      emit(ev.trackers_update, [trackerRecord({ index: 5, connected: false }), trackerRecord({ index: 6 })]);
      await screen.findByText('Prêt. Active pour piloter le curseur.');
      const press = () => fireEvent.keyDown(window, { key: 'M', ctrlKey: true, shiftKey: true });
      press();
      press();
      await screen.findByText('Le tracker contrôle le curseur en temps réel.');
      vi.setSystemTime(Date.now() + 600);
      press();
      await screen.findByText('Prêt. Active pour piloter le curseur.');
      expect(argsOf(shell, cmd.set_mouse_control)).toEqual([
        { active: true, trackerIndex: 6 },
        { active: false, trackerIndex: 6 },
      ]);
    });

    it('nudges the tip and shows the offset the back end answers', async () => {
      const { shell, emit } = machine({
        load_calibration: () => true,
        get_mouse_control_state: () => calibratedState,
        nudge_tip_offset: ({ dx, dy, dz }) => ({ ...calibratedState, tip_offset: [dx, dy, dz + 0.04] }),
      });
      render(<TrackersPage />);
      emit(ev.trackers_update, [trackerRecord({ index: 4 })]);
      fireEvent.click(await screen.findByRole('button', { name: 'Haut' }));
      expect((await screen.findByTestId('tip-offset')).textContent).toBe('0 / 0 / 5 cm');
      expect(argsOf(shell, cmd.nudge_tip_offset)).toEqual([{ dx: 0, dy: 0, dz: 0.01 }]);
    });
    it.each<[string, string, string, string]>([
      ['fr', 'Contrôle souris', 'Tracker actif', 'LHR-5 — Main droite'],
      ['en', 'Mouse control', 'Active tracker', 'LHR-5 — Right hand'],
    ])('in %s, names the card %s and its tracker choice %s by role name: %s', async (language, card, label, option) => {
      await i18n.changeLanguage(language);
      const right = 'TrackerRole_Handed,TrackedControllerRole_RightHand';
      const { emit } = machine({
        load_calibration: () => true,
        get_mouse_control_state: () => ({ ...calibratedState, tracker_index: 5 }),
        get_available_tracker_roles: () => [{ key: right, label: 'Main droite' }],
      });
      render(<TrackersPage />);
      emit(ev.trackers_update, [trackerRecord({ index: 5, serial: 'LHR-5', role: right })]);
      const region = await screen.findByRole('region', { name: card });
      const choice = within(region).getByRole('combobox', { name: label }) as HTMLSelectElement;
      expect(choice.selectedOptions[0]?.textContent).toBe(option);
      expect(region.textContent).not.toContain('TrackerRole_');
    });
  });
});
