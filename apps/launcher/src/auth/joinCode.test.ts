import { describe, expect, it } from 'vitest';
import { displayJoinCode, formatJoinCodeInput, hyphenateJoinCode } from './joinCode';

describe('invitation-code field', () => {
  it.each([
    ['', ''],
    ['a', 'A'],
    ['abc', 'ABC'],
    ['abcd', 'ABC-D'],
    ['ab1c2d3', 'AB1-C2D'],
    ['ABC-123', 'ABC-123'],
    ['abc-', 'ABC'],
    ['a b-c_1!2@3', 'ABC-123'],
    ['é-à-ü xyz', 'XYZ'],
    ['ABC-1234', 'ABC-123'],
  ])('typing %j shows %j', (typed, shown) => {
    expect(formatJoinCodeInput(typed)).toBe(shown);
  });

  it('keeps its own output unchanged when retyped, at most seven characters', () => {
    for (const typed of ['q', 'qw', 'qwe', 'qwer', 'qwerty', 'qwertyuiop']) {
      const once = formatJoinCodeInput(typed);
      expect(formatJoinCodeInput(once)).toBe(once);
      expect(once.length).toBeLessThanOrEqual(7);
    }
  });

  it.each([
    ['ABC123', 'ABC-123'],
    ['ABC12', 'ABC12'],
    ['AB-C12 3', 'ABC-123'],
    ['abc123', 'abc123'],
    ['ABC1234', 'ABC1234'],
    ['', '—'],
    [null, '—'],
  ])('stored code %j is shown as %j', (code, shown) => {
    expect(displayJoinCode(code)).toBe(shown);
  });

  it.each([
    ['ABC123', 'ABC-123'],
    ['ABC1', 'ABC-1'],
    ['ABC1234', 'ABC-1234'],
    ['ABC', 'ABC'],
    ['ABC-123', 'ABC-123'],
    ['AB-C123', 'AB-C123'],
    ['abc123', 'abc123'],
    [undefined, '—'],
  ])('on the Organization page, stored code %j is shown as %j', (code, shown) => {
    expect(hyphenateJoinCode(code)).toBe(shown);
  });
});
