import { describe, expect, it } from 'vitest';
import { CATALOGUE, HOT_FOLDER_ID } from './catalogue';
import { withTarget } from './status';
import { isOlder } from './version';

describe('isOlder', () => {
  it.each([
    ['3.6.30', '3.6.37', true],
    ['3.6.37', '3.6.37', false],
    ['3.6.38', '3.6.37', false],
    ['3.6', '3.6.0', false],
    ['3.6', '3.6.1', true],
    ['3.6.1', '3.6', false],
    ['3.10.0', '3.9.9', false],
    ['3.9.9', '3.10.0', true],
    ['v3.6.30 (build 12)', '3.6.37', true],
    ['HotFolderPrint 3.6.37-IAM', '3.6.37', false],
    ['installé', '3.6.37', false],
    ['3.6.30', 'latest', false],
    ['', '1', false],
    ['1.2.3.4.5', '1.2.3.4.6', true],
    ['0010.2', '10.3', true],
  ])('%j older than %j: %s', (a, b, older) => {
    expect(isOlder(a, b)).toBe(older);
  });
});

describe('the target rule', () => {
  const hotFolder = CATALOGUE.find((e) => e.id === HOT_FOLDER_ID)!;
  const steamvr = CATALOGUE.find((e) => e.id === 'steamvr')!;

  it.each([
    ['an older hot folder is an update', hotFolder, '3.6.30', { kind: 'update_available', version: '3.6.30', targetVersion: '3.6.37' }],
    ['the target itself is installed', hotFolder, '3.6.37', { kind: 'installed', version: '3.6.37' }],
    ['a version without digits stays installed', hotFolder, 'Version inconnue', { kind: 'installed', version: 'Version inconnue' }],
    ['an entry without target is never an update', steamvr, '0.1', { kind: 'installed', version: '0.1' }],
  ] as const)('%s', (_, entry, version, expected) => {
    expect(withTarget(entry, { version })).toEqual(expected);
  });
});
