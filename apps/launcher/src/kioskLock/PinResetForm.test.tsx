import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cmd } from '../commands';
import { en } from '../i18n/en';
import { installFakeShell } from '../testing/fakeShell';
import { PinResetForm } from './PinResetForm';

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  cleanup();
  delete window.quorix;
});

function fill(pin: string, repeat: string) {
  const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
  type('Account e-mail', ' op@venue.test ');
  type('Password', 's3cret pass');
  type('New PIN', pin);
  type('New PIN again', repeat);
  fireEvent.click(screen.getByRole('button', { name: 'Replace the PIN' }));
}

describe('replacing the PIN with the account password', () => {
  it('sends the account and the new PIN to the launcher, which asks the server', async () => {
    const shell = installFakeShell({ answers: { [cmd.reset_operator_pin]: () => null } });
    render(<PinResetForm />);
    fill('97531', '97531');
    await screen.findByText('PIN replaced');
    expect(shell.calls.filter(([name]) => name === cmd.reset_operator_pin)).toEqual([
      [cmd.reset_operator_pin, { email: 'op@venue.test', password: 's3cret pass', pin: '97531' }],
    ]);
  });

  it.each([
    ['a refusal of the server', '97531', '97531', 'Identifiants refusés par le serveur', 1],
    ['a locked PIN, in the page language', '97531', '97531', "Trop d'essais. Réessayez dans 30 s", 1],
    ['a PIN of three digits', '975', '975', 'The PIN must have 4 to 12 digits', 0],
    ['two different PINs', '97531', '97532', 'The two PINs differ', 0],
  ])('shows %s and replaces nothing', async (_, pin, repeat, shown, calls) => {
    const shell = installFakeShell({
      answers: {
        [cmd.reset_operator_pin]: () => {
          throw new Error(shown.startsWith('Trop') ? shown : 'Identifiants refusés par le serveur');
        },
      },
    });
    render(<PinResetForm />);
    fill(pin, repeat);
    const expected = shown.startsWith('Trop') ? i18n.t('kiosk_lock.locked', { seconds: 30 }) : shown;
    await screen.findByText(expected);
    expect(screen.queryByText('PIN replaced')).toBeNull();
    expect(shell.called(cmd.reset_operator_pin)).toBe(calls);
  });
});
