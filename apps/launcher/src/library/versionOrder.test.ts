import { describe, expect, it } from 'vitest';
import { compareVersions, isDowngrade } from './versionOrder';

describe('version order', () => {
  it.each<[string, string, number]>([
    ['1.2.0', '1.10.0', -1],
    ['1.10.0', '1.2.0', 1],
    ['2.0.0', '2.0.0', 0],
    ['1.0', '1.0.0', 0],
    ['1.0.1', '1.0', 1],
    ['v1.1.0', '1.1.0', 0],
    ['1.0.0-beta', '1.0.0', -1],
    ['1.0.0-beta.2', '1.0.0-beta.10', -1],
    ['1.0.0-alpha', '1.0.0-beta', -1],
    ['1.0.0+build.7', '1.0.0', 0],
    ['10.0.0', '9.9.9', 1],
    ['2024.12', '2025.1', -1],
  ])('%s against %s gives %i', (a, b, order) => {
    expect(Math.sign(compareVersions(a, b))).toBe(order);
    expect(Math.sign(compareVersions(b, a))).toBe(order === 0 ? 0 : -order);
  });

  it.each<[string, string | undefined, boolean]>([
    ['1.0.0', '1.1.0', true],
    ['1.2.0', '1.10.0', true],
    ['1.10.0', '1.2.0', false],
    ['1.1.0', '1.1.0', false],
    ['1.0.0', undefined, false],
    ['1.0.0', '', false],
  ])('choosing %s over the installed %s is a downgrade: %s', (chosen, installed, downgrade) => {
    expect(isDowngrade(chosen, installed)).toBe(downgrade);
  });
});
