import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { domAnimation, LazyMotion } from 'motion/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfirmDialog } from './ConfirmDialog';

afterEach(cleanup);

function open(withField: boolean) {
  const onConfirm = vi.fn();
  const onCancel = vi.fn();
  render(
    <LazyMotion features={domAnimation}>
      <ConfirmDialog open title="Supprimer ?" confirmLabel="Supprimer" cancelLabel="Annuler" onConfirm={onConfirm} onCancel={onCancel}>
        {withField && <input aria-label="Code PIN" />}
      </ConfirmDialog>
    </LazyMotion>,
  );
  return { onConfirm, onCancel };
}

describe('Enter in a confirmation dialog', () => {
  it('starts on Cancel, and Enter there never confirms', async () => {
    const { onConfirm, onCancel } = open(false);
    const cancel = screen.getByRole('button', { name: 'Annuler' });
    await waitFor(() => expect(document.activeElement).toBe(cancel));
    expect(fireEvent.keyDown(cancel, { key: 'Enter' })).toBe(true);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onCancel).not.toHaveBeenCalled();
  });

  it.each([
    ['the confirm button', 'Supprimer', false],
    ['a field of the dialog', 'Code PIN', true],
  ])('on %s, answers for the dialog only from the field', (_, name, confirms) => {
    const { onConfirm } = open(true);
    const target = name === 'Code PIN' ? screen.getByRole('textbox', { name }) : screen.getByRole('button', { name });
    target.focus();
    // Not cancelled on a button: the browser's own activation of the focused button goes ahead.
    expect(fireEvent.keyDown(target, { key: 'Enter' })).toBe(!confirms);
    expect(onConfirm).toHaveBeenCalledTimes(confirms ? 1 : 0);
  });
});
