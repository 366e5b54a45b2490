import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import i18n from 'i18next';
import { domAnimation, LazyMotion } from 'motion/react';
import { initReactI18next } from 'react-i18next';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { en } from '../i18n/en';
import RegisterPage from './RegisterPage';

const register = vi.fn(async () => {});
vi.mock('../session/useSession', () => ({ useSession: () => ({ register }) }));

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  cleanup();
  register.mockClear();
});

function renderPage() {
  render(
    <LazyMotion features={domAnimation}>
      <MemoryRouter>
        <RegisterPage />
      </MemoryRouter>
    </LazyMotion>,
  );
  const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
  return { type };
}

describe('registration page', () => {
  it('formats the invitation code as it is typed and clears it on a mode switch', () => {
    const { type } = renderPage();
    type('Invitation code (XXX-XXX)', 'ab1-c 2d3');
    expect(screen.getByLabelText('Invitation code (XXX-XXX)')).toHaveProperty('value', 'AB1-C2D');
    fireEvent.click(screen.getByRole('button', { name: 'Create' }));
    fireEvent.click(screen.getByRole('button', { name: 'I have a code' }));
    expect(screen.getByLabelText('Invitation code (XXX-XXX)')).toHaveProperty('value', '');
  });

  it.each([
    ['a 7-character password', '1234567', '1234567', 'ABC123', 'Password must be at least 8 characters'],
    ['a different confirmation', 'password1', 'password2', 'ABC123', 'Passwords do not match'],
    ['no invitation code', 'password1', 'password1', '', 'Please enter the invitation code'],
  ])('refuses %s before any request', async (_, password, confirmation, code, message) => {
    const { type } = renderPage();
    type('Full name', 'Ada');
    type('Invitation code (XXX-XXX)', code);
    type('Email', 'ada@example.com');
    type('Password', password);
    type('Confirm password', confirmation);
    fireEvent.submit(screen.getByRole('button', { name: 'Create my account' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', message);
    expect(register).not.toHaveBeenCalled();
  });

  it('sends the upper-cased code and no organization name in join mode', async () => {
    const { type } = renderPage();
    type('Full name', 'Ada');
    type('Invitation code (XXX-XXX)', 'xy7q9z');
    type('Email', 'ada@example.com');
    type('Password', 'password1');
    type('Confirm password', 'password1');
    fireEvent.submit(screen.getByRole('button', { name: 'Create my account' }));
    await vi.waitFor(() => expect(register).toHaveBeenCalledTimes(1));
    expect(register).toHaveBeenCalledWith({
      name: 'Ada',
      organizationName: '',
      email: 'ada@example.com',
      password: 'password1',
      joinCode: 'XY7-Q9Z',
    });
  });
});
