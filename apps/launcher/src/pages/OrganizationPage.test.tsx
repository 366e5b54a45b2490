import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import i18n from 'i18next';
import { domAnimation, LazyMotion } from 'motion/react';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { en } from '../i18n/en';
import type { Member } from '../organization/requests';
import { useSessionStore } from '../stores/sessionStore';
import OrganizationPage from './OrganizationPage';

const API = 'http://api.quorix.test';
const organization = { id: 'org-1', name: 'Laser Arena', join_code: 'ABC123', created_at: '2025-01-01T00:00:00.000Z' };
const person = (user_id: string, role: string): Member => ({ id: `m-${user_id}`, user_id, name: user_id, email: `${user_id}@x.test`, image: null, role });

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  cleanup();
  useSessionStore.setState({ user: null, organization: null, isOffline: false });
});

/** Signed in as `userId`; the server lists `members` (is out of reach for null) and answers a rename with `renameAnswer`. */
function open(
  userId: string,
  members: Member[] | null,
  renameAnswer: object = { success: true, data: { ...organization, name: 'Renamed' } },
  current: typeof organization | null = organization,
) {
  useSessionStore.setState({ user: { id: userId, email: `${userId}@x.test`, name: userId, created_at: '' }, organization: current });
  const sent: [string, string][] = [];
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
    const url = String(input);
    sent.push([init?.method ?? 'GET', url]);
    if (members === null) throw new TypeError('Failed to fetch');
    const body = url === `${API}/api/user/organization/members` ? { success: true, data: members } : renameAnswer;
    return new Response(JSON.stringify(body));
  });
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <LazyMotion features={domAnimation}>
        <OrganizationPage />
      </LazyMotion>
    </QueryClientProvider>,
  );
  return sent;
}

const TRANSFER = en.organization.switch_modal.owner_transfer_desc;

describe('Organization page', () => {
  it.each([
    ['an owner with other members', 'olga', [person('olga', 'owner'), person('mia', 'member')], true],
    ['an owner alone', 'olga', [person('olga', 'owner')], false],
    ['an admin', 'adam', [person('olga', 'owner'), person('adam', 'admin')], false],
  ])('the change dialog speaks of the ownership transfer only to %s', async (_, userId, members, shown) => {
    open(userId, members);
    await screen.findByText(`${members.length} ${members.length > 1 ? 'members' : 'member'}`);
    fireEvent.click(screen.getByRole('button', { name: 'Change organization' }));
    const dialog = await screen.findByRole('alertdialog', { name: 'Change organization?' });
    expect(within(dialog).queryByText(TRANSFER) !== null).toBe(shown);
    expect(within(dialog).getByText('ABC-123')).toBeTruthy();
  });

  it('sends no rename for the current name, even with blanks around it', async () => {
    const sent = open('olga', [person('olga', 'owner')]);
    fireEvent.click(await screen.findByRole('button', { name: 'Edit' }));
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: '  Laser Arena ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByRole('button', { name: 'Edit' });
    expect(sent.filter(([method]) => method !== 'GET')).toEqual([]);
  });

  it.each([
    ["the server's message", { success: false, error: 'Only the owner or an admin of the organization can do this' }, 'Only the owner or an admin of the organization can do this'],
    ['"API error" when the server gives no message', { success: false, error: '' }, 'API error'],
  ])('alerts with %s when a rename fails, and stays in edit mode', async (_, answer, message) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    open('olga', [person('olga', 'owner')], answer);
    fireEvent.click(await screen.findByRole('button', { name: 'Edit' }));
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'Laser Arena Lyon' } });
    fireEvent.keyDown(screen.getByLabelText('Name'), { key: 'Enter' });
    await waitFor(() => expect(alert).toHaveBeenCalledWith(message));
    expect(screen.getByLabelText('Name')).toHaveProperty('value', 'Laser Arena Lyon');
    expect(useSessionStore.getState().organization?.name).toBe('Laser Arena');
  });

  it('asks before a new invitation code replaces the one in use, naming it', async () => {
    const sent = open('olga', [person('olga', 'owner')], { success: true, data: { join_code: 'XYZ789' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Regenerate' }));
    const dialog = await screen.findByRole('alertdialog', { name: 'Regenerate the invitation code?' });
    expect(dialog.textContent).toContain('ABC-123');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(sent.filter(([method]) => method !== 'GET')).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Regenerate' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Regenerate' }));
    await screen.findByText('XYZ-789');
    expect(sent.filter(([method]) => method !== 'GET')).toEqual([['POST', `${API}/api/user/organization/regenerate-code`]]);
  });

  it('gives a member who was removed a field for an invitation code, and joins with it', async () => {
    const sent = open('mia', [person('mia', 'member')], { success: true, data: organization }, null);
    fireEvent.change(await screen.findByLabelText('Invitation code'), { target: { value: 'abc123' } });
    fireEvent.click(screen.getByRole('button', { name: 'Join' }));
    await screen.findByText('Laser Arena');
    expect(sent.filter(([method]) => method !== 'GET')).toEqual([['POST', `${API}/api/user/organization/switch`]]);
    expect(useSessionStore.getState().organization?.id).toBe('org-1');
  });

  it('says offline that the members cannot be shown, instead of an empty organization', async () => {
    useSessionStore.setState({ isOffline: true });
    open('olga', null);
    expect(await screen.findByText(en.offline.members_unavailable)).toBeTruthy();
    expect(screen.queryByTestId('member-count')).toBeNull();
    expect(screen.queryByText(en.organization.members.empty)).toBeNull();
  });
});
