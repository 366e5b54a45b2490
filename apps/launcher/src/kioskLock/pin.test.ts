import { describe, expect, it } from 'vitest';
import { isValidPin, pinErrorText } from './pin';

describe('isValidPin', () => {
  it.each([
    ['1234', true],
    ['000000000000', true],
    ['123', false],
    ['1234567890123', false],
    ['12a4', false],
    [' 1234', false],
    ['1234\n', false],
    ['١٢٣٤', false],
    ['', false],
  ])('%j → %s', (text, valid) => {
    expect(isValidPin(text)).toBe(valid);
  });
});

describe('pinErrorText', () => {
  const t = (key: string, options?: Record<string, unknown>) => `${key}${options ? JSON.stringify(options) : ''}`;
  it.each([
    ['Code PIN actuel incorrect', 'kiosk_lock.current_wrong'],
    ['Le code PIN doit contenir de 4 à 12 chiffres', 'kiosk_lock.format'],
    ["Trop d'essais. Réessayez dans 30 s", 'kiosk_lock.locked{"seconds":30}'],
    ["Trop d'essais. Réessayez dans 30 s plus tard", "Trop d'essais. Réessayez dans 30 s plus tard"],
    ['Permission denied', 'Permission denied'],
  ])('%s', (error, shown) => {
    expect(pinErrorText(error, t)).toBe(shown);
  });
});
