import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cmd, ev } from '../commands';
import { cancelOperatorPin, useOperatorGate } from '../kioskLock/operatorGate';
import { useSessionStore } from '../stores/sessionStore';
import { installFakeShell } from '../testing/fakeShell';
import { QUEUE_TEXTS, QueueControls } from './QueueControls';
import { startTexts } from '../testing/texts';

beforeAll(() => startTexts('fr'));

afterEach(() => {
  cleanup();
  delete window.quorix;
  useSessionStore.setState({ isKioskMode: false });
});

function machine(waiting: string[]) {
  return installFakeShell({
    answers: {
      [cmd.get_install_queue]: () => ({ running: ['first'], waiting }),
      [cmd.move_install_to_front]: () => null,
      [cmd.cancel_queued_install]: () => null,
    },
  });
}

describe('a waiting install on its card', () => {
  it.each([
    ['the next to start', ['neon', 'kart'], 'neon', 'En attente (n° 1)', false],
    ['behind another', ['kart', 'neon'], 'neon', 'En attente (n° 2)', true],
    ['third', ['kart', 'orbit', 'neon'], 'neon', 'En attente (n° 3)', true],
  ])('%s shows its place, and "move to front" only when it is not first', async (_case, waiting, id, text, toFront) => {
    machine(waiting);
    render(<QueueControls gameId={id} />);
    await screen.findByText(text);
    expect(screen.queryByRole('button', { name: QUEUE_TEXTS.toFront }) !== null).toBe(toFront);
    expect(screen.getByRole('button', { name: QUEUE_TEXTS.cancel })).toBeTruthy();
  });

  it('shows nothing for an install that is running or not queued', async () => {
    const shell = machine(['kart']);
    const { container } = render(<QueueControls gameId="first" />);
    await waitFor(() => expect(shell.called(cmd.get_install_queue)).toBe(1));
    expect(container.innerHTML).toBe('');
  });

  it('sends its own id to the queue commands, without opening the card', async () => {
    const shell = machine(['kart', 'neon']);
    let cardClicks = 0;
    render(
      <div onClick={() => (cardClicks += 1)}>
        <QueueControls gameId="neon" />
      </div>,
    );
    fireEvent.click(await screen.findByRole('button', { name: QUEUE_TEXTS.toFront }));
    fireEvent.click(screen.getByRole('button', { name: QUEUE_TEXTS.cancel }));
    await waitFor(() => expect(shell.called(cmd.cancel_queued_install)).toBe(1));
    expect(shell.calls.filter(([name]) => name !== cmd.get_install_queue)).toEqual([
      [cmd.move_install_to_front, { id: 'neon' }],
      [cmd.cancel_queued_install, { id: 'neon' }],
    ]);
    expect(cardClicks).toBe(0);
  });

  it('follows the queue as the back end reports it', async () => {
    const shell = machine(['kart', 'neon']);
    render(<QueueControls gameId="neon" />);
    await screen.findByText('En attente (n° 2)');
    act(() => shell.emit(ev.install_queue, { running: ['kart'], waiting: ['neon'] }));
    await screen.findByText('En attente (n° 1)');
    expect(screen.queryByRole('button', { name: QUEUE_TEXTS.toFront })).toBeNull();
    act(() => shell.emit(ev.install_queue, { running: ['neon'], waiting: [] }));
    await waitFor(() => expect(screen.queryByText(/En attente/)).toBeNull());
  });

  it('in kiosk mode with a PIN, changes the queue only after the PIN', async () => {
    const shell = installFakeShell({
      answers: {
        [cmd.get_install_queue]: () => ({ running: ['first'], waiting: ['kart', 'neon'] }),
        [cmd.has_operator_pin]: () => true,
        [cmd.cancel_queued_install]: () => null,
      },
    });
    useSessionStore.setState({ isKioskMode: true });
    render(<QueueControls gameId="neon" />);
    fireEvent.click(await screen.findByRole('button', { name: QUEUE_TEXTS.cancel }));
    await waitFor(() => expect(useOperatorGate.getState().open).toBe(true));
    act(() => cancelOperatorPin());
    await act(async () => undefined);
    expect(shell.called(cmd.cancel_queued_install)).toBe(0);
  });
});
