import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cmd } from '../commands';
import { installFakeShell } from '../testing/fakeShell';
import { DOWNLOAD_TEXTS, DownloadsSection, wholeNumberIn } from './DownloadsSection';
import { startTexts } from '../testing/texts';

beforeAll(() => startTexts('fr'));

afterEach(() => {
  cleanup();
  delete window.quorix;
});

function machine(set: (args: unknown) => unknown = () => null) {
  return installFakeShell({
    answers: {
      [cmd.get_download_settings]: () => ({ parallel: 2, limit_kib_per_second: 512 }),
      [cmd.set_download_settings]: set,
    },
  });
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

async function fill(parallel: string, limit: string) {
  await waitFor(() => expect(field(DOWNLOAD_TEXTS.limit).value).toBe('512'));
  fireEvent.change(field(DOWNLOAD_TEXTS.parallel), { target: { value: parallel } });
  fireEvent.change(field(DOWNLOAD_TEXTS.limit), { target: { value: limit } });
  fireEvent.click(screen.getByRole('button', { name: DOWNLOAD_TEXTS.save }));
}

describe('the downloads section', () => {
  it('shows the saved settings and saves whole numbers within bounds', async () => {
    const shell = machine();
    render(<DownloadsSection />);
    expect(field(DOWNLOAD_TEXTS.parallel).value).toBe('1');
    await waitFor(() => expect(field(DOWNLOAD_TEXTS.parallel).value).toBe('2'));
    await fill('4', '10000000');
    await screen.findByText(DOWNLOAD_TEXTS.saved);
    expect(shell.calls.filter(([name]) => name === cmd.set_download_settings)).toEqual([
      [cmd.set_download_settings, { parallel: 4, limitKibPerSecond: 10_000_000 }],
    ]);
  });

  it.each<[string, string, string, () => string]>([
    ['no download at once', '0', '100', () => DOWNLOAD_TEXTS.invalidParallel + '0'],
    ['five at once', '5', '100', () => DOWNLOAD_TEXTS.invalidParallel + '5'],
    ['a fraction of a download', '1.5', '100', () => DOWNLOAD_TEXTS.invalidParallel + '1.5'],
    ['an emptied limit, which must not read as "no limit"', '1', '', () => DOWNLOAD_TEXTS.invalidLimit],
    ['a negative limit', '1', '-1', () => DOWNLOAD_TEXTS.invalidLimit + '-1'],
    ['a limit above the bound', '1', '10000001', () => DOWNLOAD_TEXTS.invalidLimit + '10000001'],
    ['a limit in exponent form', '1', '1e3', () => DOWNLOAD_TEXTS.invalidLimit + '1e3'],
  ])('refuses %s without calling the back end', async (_case, parallel, limit, message) => {
    const shell = machine();
    render(<DownloadsSection />);
    await fill(parallel, limit);
    expect((await screen.findByRole('status')).textContent).toBe(message());
    expect(shell.called(cmd.set_download_settings)).toBe(0);
  });

  it("shows the back end's refusal as it is", async () => {
    machine(() => {
      throw 'Écriture refusée';
    });
    render(<DownloadsSection />);
    await fill('1', '0');
    expect((await screen.findByRole('status')).textContent).toBe('Écriture refusée');
  });

  it.each([
    ['0', 0, 4, 0],
    [' 3 ', 1, 4, 3],
    ['', 0, 4, null],
    ['4.0', 0, 4, null],
    ['+1', 0, 4, null],
    ['5', 1, 4, null],
  ])('reads %j within %i to %i as %j', (text, min, max, expected) => {
    expect(wholeNumberIn(text, min, max)).toBe(expected);
  });
});
