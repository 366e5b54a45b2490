import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import i18n from 'i18next';
import { Profiler } from 'react';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cmd, ev, type EventName } from '../commands';
import { en } from '../i18n/en';
import { installFakeShell } from '../testing/fakeShell';
import { trackerRecord } from '../trackers/testRecords';
import TrackersPage from './TrackersPage';

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  cleanup();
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
    fireEvent.click(screen.getByRole('button', { name: 'Start SteamVR' }));
    expect(shell.called(cmd.start_steamvr)).toBe(1);
    for (const label of ['Vérification', 'Lancement', 'Démarrage vrserver', 'Prêt']) expect(screen.getByText(label)).toBeTruthy();

    emit(ev.steamvr_startup, { status: 'waiting', message: 'Démarrage de vrserver… (1s)' });
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(shell.called(cmd.check_steamvr_running)).toBeGreaterThanOrEqual(2);
    expect(screen.getByText('Démarrage vrserver').closest('li')?.getAttribute('aria-current')).toBe('step');
    expect(screen.queryByRole('button', { name: 'Start SteamVR' })).toBeNull();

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
    fireEvent.click(await screen.findByRole('button', { name: 'Start SteamVR' }));
    emit(ev.steamvr_startup, { status: 'error', message: "SteamVR introuvable. Installez-le depuis l'onglet Logiciels." });
    expect(await screen.findByText("SteamVR introuvable. Installez-le depuis l'onglet Logiciels.")).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Start SteamVR' })).toBeTruthy();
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
    expect(await screen.findByText('LHR-A')).toBeTruthy();
    emit(ev.trackers_error, "SteamVR s'est fermé. Reconnexion possible.");
    expect(await screen.findByText('Impossible de se connecter à SteamVR')).toBeTruthy();
    expect(screen.getByText("SteamVR s'est fermé. Reconnexion possible.")).toBeTruthy();
    expect(screen.queryByText('LHR-A')).toBeNull();

    const streams = shell.called(cmd.start_tracker_stream);
    fireEvent.click(screen.getByRole('button', { name: 'Réessayer' }));
    expect(await screen.findByText('Connexion à SteamVR…')).toBeTruthy();
    await waitFor(() => expect(shell.called(cmd.start_tracker_stream)).toBe(streams + 1));
    const order = shell.calls.map(([name]) => name);
    expect(order.lastIndexOf(cmd.shutdown_vr)).toBeLessThan(order.lastIndexOf(cmd.start_tracker_stream));
    emit(ev.trackers_update, [trackerRecord({ serial: 'LHR-A' })]);
    expect(await screen.findByText('LHR-A')).toBeTruthy();
  });
});
