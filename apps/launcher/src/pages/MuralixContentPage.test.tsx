import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import i18n from 'i18next';
import { domAnimation, LazyMotion } from 'motion/react';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cmd } from '../commands';
import { en } from '../i18n/en';
import type { ContentItem } from '../muralix/types';
import { installFakeShell } from '../testing/fakeShell';
import MuralixContentPage from './MuralixContentPage';

const item = (name: string, isDefault: boolean): ContentItem => ({ name, path: `/lib/${name}`, size: 1000, is_default: isDefault });
const LISTED = [item('defaut.png', true), item('venue-logo.png', false), item('summer.jpg', false)];

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  cleanup();
  delete window.quorix;
});

function machine() {
  URL.createObjectURL = () => 'blob:x';
  URL.revokeObjectURL = () => undefined;
  const shell = installFakeShell({
    answers: {
      muralix_list_content: ({ folder }) => (folder === 'backgrounds' ? LISTED : []),
      muralix_has_defaults: () => true,
      muralix_list_sticker_filters: () => [],
      muralix_read_image_bytes: () => new Uint8Array([1]),
      muralix_restore_defaults: () => null,
      muralix_delete_file: () => null,
      muralix_create_subfolder: () => Promise.reject('A filter with this name already exists'),
    },
  });
  render(
    <LazyMotion features={domAnimation}>
      <MuralixContentPage />
    </LazyMotion>,
  );
  return shell;
}

const dialog = (name: string) => screen.findByRole('alertdialog', { name });
const listed = (box: HTMLElement) => within(within(box).getByRole('list', { name: 'Files deleted' })).getAllByRole('listitem').map((li) => li.textContent);

describe('Muralix content that the operator would lose', () => {
  it('restores the defaults only once asked, naming the imported images that go', async () => {
    const shell = machine();
    fireEvent.click(await screen.findByRole('button', { name: 'Restore defaults' }));
    const box = await dialog('Restore the defaults of "Backgrounds"?');
    expect(listed(box)).toEqual(['venue-logo.png', 'summer.jpg']);
    fireEvent.click(within(box).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(shell.called(cmd.muralix_restore_defaults)).toBe(0);

    fireEvent.click(screen.getByRole('button', { name: 'Restore defaults' }));
    fireEvent.click(within(await dialog('Restore the defaults of "Backgrounds"?')).getByRole('button', { name: 'Restore defaults' }));
    await waitFor(() => expect(shell.called(cmd.muralix_restore_defaults)).toBe(1));
  });

  it('deletes the selection only once asked, naming each file', async () => {
    const shell = machine();
    fireEvent.click(await screen.findByRole('button', { name: /summer\.jpg/ }));
    fireEvent.click(screen.getByRole('button', { name: /venue-logo\.png/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Delete selection' }));
    const box = await dialog('Delete 2 images?');
    expect(listed(box)).toEqual(['venue-logo.png', 'summer.jpg']);
    expect(shell.called(cmd.muralix_delete_file)).toBe(0);
    fireEvent.click(within(box).getByRole('button', { name: 'Delete selection' }));
    await waitFor(() => expect(shell.called(cmd.muralix_delete_file)).toBe(2));
  });

  it('shows a refused new filter inside its dialog, which stays open', async () => {
    machine();
    fireEvent.click(await screen.findByRole('button', { name: en.muralix.folders.stickers }));
    fireEvent.click(await screen.findByRole('button', { name: en.muralix.create_filter }));
    const box = await dialog(en.muralix.new_filter);
    fireEvent.change(within(box).getByRole('textbox'), { target: { value: 'Summer' } });
    fireEvent.click(within(box).getByRole('button', { name: en.muralix.create }));
    expect((await within(box).findByRole('alert')).textContent).toBe('A filter with this name already exists');
  });
});
