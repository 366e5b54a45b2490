import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { MemoryRouter, Outlet, Route, Routes, useNavigate } from 'react-router-dom';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cmd } from '../commands';
import { NavRail } from '../components/NavRail';
import { en } from '../i18n/en';
import { StartupSection } from '../settings/StartupSection';
import { useSessionStore } from '../stores/sessionStore';
import { installFakeShell } from '../testing/fakeShell';
import { KioskPageGate } from './KioskPageGate';
import { cancelOperatorPin, requireOperator, submitOperatorPin, useOperatorGate } from './operatorGate';

const PIN = '2468';
const PAGES = ['/settings', '/software', '/organization', '/trackers', '/muralix'];

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  act(() => cancelOperatorPin());
  cleanup();
  delete window.quorix;
  useSessionStore.setState({ isKioskMode: false });
});

/** A machine in kiosk mode whose operator PIN is `PIN`, or whose PIN store cannot answer. */
function kioskMachine(hasPin: () => boolean = () => true) {
  useSessionStore.setState({ isKioskMode: true });
  return installFakeShell({
    answers: {
      has_operator_pin: hasPin,
      verify_operator_pin: ({ pin }) => pin === PIN,
      check_folder_exists: () => true,
      get_windows_startup: () => false,
      get_kiosk_on_startup: () => true,
      get_steamvr_on_startup: () => false,
      steamvr_hidden_on_startup: () => false,
      get_dnp_hot_folder_on_startup: () => false,
      get_mouse_control_on_startup: () => false,
      set_kiosk_on_startup: () => null,
    },
  });
}

function GoTo({ path }: { path: string }) {
  const navigate = useNavigate();
  return (
    <button type="button" onClick={() => void navigate(path)}>
      go {path}
    </button>
  );
}

function renderAt(path: string) {
  render(
    <MemoryRouter initialEntries={['/', path]} initialIndex={1}>
      <Routes>
        <Route
          element={
            <KioskPageGate>
              <GoTo path="/" />
              <GoTo path={path} />
              <Outlet />
            </KioskPageGate>
          }
        >
          <Route index element={<p>library</p>} />
          <Route path="*" element={<p>operator page</p>} />
        </Route>
      </Routes>
    </MemoryRouter>,
  );
}

const promptOpen = () => useOperatorGate.getState().open;

describe('kiosk mode with an operator PIN', () => {
  it.each(PAGES)('draws nothing of %s before the PIN, and a cancelled prompt goes back to the Library', async (path) => {
    kioskMachine();
    renderAt(path);
    await waitFor(() => expect(promptOpen()).toBe(true));
    expect(screen.queryByText('operator page')).toBeNull();
    act(() => cancelOperatorPin());
    await screen.findByText('library');
  });

  it('opens the page with the right PIN, and asks again on every later visit', async () => {
    const shell = kioskMachine();
    renderAt('/settings');
    await waitFor(() => expect(promptOpen()).toBe(true));
    await act(() => submitOperatorPin('1111'));
    expect(promptOpen()).toBe(true);
    expect(screen.queryByText('operator page')).toBeNull();
    await act(() => submitOperatorPin(PIN));
    await screen.findByText('operator page');

    fireEvent.click(screen.getByRole('button', { name: 'go /' }));
    await screen.findByText('library');
    fireEvent.click(screen.getByRole('button', { name: 'go /settings' }));
    await waitFor(() => expect(promptOpen()).toBe(true));
    expect(screen.queryByText('operator page')).toBeNull();
    expect(shell.called(cmd.verify_operator_pin)).toBe(2);
  });

  it('leaves the guest on the Library, unasked, when kiosk mode is turned on from another page', async () => {
    const shell = kioskMachine();
    useSessionStore.setState({ isKioskMode: false });
    renderAt('/settings');
    await screen.findByText('operator page');
    act(() => useSessionStore.setState({ isKioskMode: true }));
    await screen.findByText('library');
    expect(promptOpen()).toBe(false);
    expect(shell.called(cmd.has_operator_pin)).toBe(0);
  });

  it('asks for the PIN when the back end cannot say whether one is set', async () => {
    kioskMachine(() => {
      throw 'Fichier du code PIN illisible';
    });
    const allowed = requireOperator();
    await waitFor(() => expect(promptOpen()).toBe(true));
    act(() => cancelOperatorPin());
    expect(await allowed).toBe(false);
  });

  it('shows the guest the Library link alone', async () => {
    kioskMachine();
    render(
      <MemoryRouter>
        <NavRail />
      </MemoryRouter>,
    );
    await new Promise((resolve) => setTimeout(resolve, 0));
    const links = screen.getAllByRole('link').map((link) => link.getAttribute('href'));
    expect(new Set(links)).toEqual(new Set(['/']));
  });

  it('turns "kiosk at start-up" off only after the PIN', async () => {
    const shell = kioskMachine();
    render(<StartupSection />);
    const kioskAtStart = screen.getByRole('switch', { name: 'Kiosk mode at start-up' });
    await waitFor(() => expect(kioskAtStart.getAttribute('aria-checked')).toBe('true'));
    fireEvent.click(kioskAtStart);
    await waitFor(() => expect(promptOpen()).toBe(true));
    act(() => cancelOperatorPin());
    fireEvent.click(kioskAtStart);
    await waitFor(() => expect(promptOpen()).toBe(true));
    await act(() => submitOperatorPin(PIN));
    await waitFor(() => expect(kioskAtStart.getAttribute('aria-checked')).toBe('false'));
    expect(shell.calls.filter(([name]) => name === cmd.set_kiosk_on_startup)).toEqual([[cmd.set_kiosk_on_startup, { enabled: false }]]);
  });
});
