import i18n from 'i18next';
import { beforeAll, describe, expect, it } from 'vitest';
import type { ClickInput } from '../commands';
import { en } from '../i18n/en';
import { frPages } from '../i18n/fr';
import type { TrackerRecord } from './records';
import { trackerRecord } from './testRecords';
import {
  baseStatusWord,
  buttonChips,
  clickInputHeld,
  monitorLabel,
  newlyPaired,
  roleLabel,
  positionText,
  rotationText,
  sameCard,
  startupStepIndex,
  startupTone,
  tipOffsetText,
  trackerStatusWord,
} from './view';

beforeAll(async () => {
  await i18n.init({ lng: 'en', resources: { en: { translation: en }, fr: { translation: frPages } }, interpolation: { escapeValue: false } });
});

const inEnglish = () => i18n.getFixedT('en');
const inFrench = () => i18n.getFixedT('fr');

describe('start-up steps', () => {
  it.each<[string, number]>([
    ['checking', 0],
    ['launching', 1],
    ['waiting', 2],
    ['ready', 3],
    ['already_running', 3],
    ['stopping', 0],
    ['error', 0],
    ['', 0],
  ])('status %s stands at step %i', (status, step) => {
    expect(startupStepIndex(status)).toBe(step);
  });

  it.each([
    ['error', 'error'],
    ['ready', 'ok'],
    ['already_running', 'ok'],
    ['waiting', 'neutral'],
  ] as const)('a %s message is %s', (status, tone) => {
    expect(startupTone(status)).toBe(tone);
  });
});

describe('tracker card', () => {
  it.each<[boolean, boolean, string, string, string, string]>([
    [true, true, 'Tracking', 'Active', 'Tracking', 'Active'],
    [true, false, 'Connecté', 'Connectée', 'Connected', 'Connected'],
    [false, false, 'Déconnecté', 'Hors ligne', 'Disconnected', 'Offline'],
  ])('connected %s, valid %s: %s / %s, in English %s / %s', (connected, valid, tracker, base, enTracker, enBase) => {
    expect(trackerStatusWord({ connected, valid }, inFrench())).toBe(tracker);
    expect(baseStatusWord({ connected, valid }, inFrench())).toBe(base);
    expect(trackerStatusWord({ connected, valid }, inEnglish())).toBe(enTracker);
    expect(baseStatusWord({ connected, valid }, inEnglish())).toBe(enBase);
  });

  it.each<[string, string | undefined, string, string]>([
    ['TrackerRole_Handed,TrackedControllerRole_RightHand', 'Main droite', 'Main droite', 'Right hand'],
    ['', 'Aucun', 'Aucun', 'None'],
    ['TrackerRole_Waist', undefined, 'Taille', 'Waist'],
    ['TrackerRole_Future', 'Futur', 'Futur', 'Futur'],
    ['TrackerRole_Unlisted', undefined, 'TrackerRole_Unlisted', 'TrackerRole_Unlisted'],
  ])('the role %j (back end: %s) reads %s, in English %s', (key, backEnd, french, english) => {
    expect(roleLabel(key, inFrench(), backEnd)).toBe(french);
    expect(roleLabel(key, inEnglish(), backEnd)).toBe(english);
  });

  it('writes the position with three decimals and the rotation in whole degrees', () => {
    const t = trackerRecord({ x: 0.12345, y: -1, z: 2.0006, rx: 12.4, ry: -89.6, rz: -0.2 });
    expect(positionText(t)).toBe('0.123, -1.000, 2.001');
    expect(rotationText(t)).toBe('p 12° y -90° r 0°');
  });

  it.each<[string, Partial<Parameters<typeof trackerRecord>[0]>, [string, string][]]>([
    ['a plain tracker shows three chips', { trigger: true }, [['Trigger', 'pressed'], ['Grip', 'off'], ['Menu', 'off']]],
    [
      'a handed tracker shows six, the trackpad touched',
      { role: 'TrackerRole_Handed', grip: true, trackpad_touched: true, system: true },
      [['Trigger', 'off'], ['Grip', 'pressed'], ['Menu', 'off'], ['Trackpad', 'touched'], ['Thumb', 'off'], ['Vive button', 'pressed']],
    ],
    [
      'a pressed trackpad wins over touched',
      { role: 'TrackerRole_Handed', trackpad_pressed: true, trackpad_touched: true },
      [['Trigger', 'off'], ['Grip', 'off'], ['Menu', 'off'], ['Trackpad', 'pressed'], ['Thumb', 'off'], ['Vive button', 'off']],
    ],
  ])('%s', (_, change, chips) => {
    expect(buttonChips(trackerRecord(change)).map((c) => [inEnglish()(`trackers.chips.${c.button}`), c.state])).toEqual(chips);
  });

  it.each<[string, Partial<Parameters<typeof trackerRecord>[0]>, boolean]>([
    ['movement below a millimetre', { x: 0.0004 }, true],
    ['a new flag of no drawn member', { button_pressed: true }, true],
    ['a millimetre of movement', { x: 0.002 }, false],
    ['a degree of rotation', { ry: 1 }, false],
    ['a pressed button', { menu: true }, false],
    ['a new role', { role: 'TrackerRole_Waist' }, false],
    ['another battery level', { battery: 0.4 }, false],
  ])('%s: same card is %s', (_, change, same) => {
    expect(sameCard(trackerRecord(), trackerRecord(change))).toBe(same);
  });
});

describe('pairing', () => {
  it.each<[string[], [string, boolean][], string[]]>([
    [['A'], [['A', true]], []],
    [['A'], [['A', true], ['B', true]], ['B']],
    [['A'], [['A', true], ['B', false]], []],
    [['A', 'B'], [['C', true], ['A', true], ['D', true]], ['C', 'D']],
  ])('before %j, now %j: new %j', (before, now, fresh) => {
    expect(newlyPaired(before, now.map(([serial, connected]) => ({ serial, connected })))).toEqual(fresh);
  });
});

describe('mouse control', () => {
  it.each<[[number, number, number], string]>([
    [[0, 0, 0], '0 / 0 / 0 cm'],
    [[0, 0.09, 0.04], '0 / 9 / 4 cm'],
    [[-0.01, 0.004, -0.004], '-1 / 0 / 0 cm'],
    [[0.125, -0.126, 1], '13 / -13 / 100 cm'],
  ])('tip offset %j reads %s', (offset, text) => {
    expect(tipOffsetText(offset)).toBe(text);
  });

  it.each<[ClickInput, Partial<TrackerRecord>, boolean]>([
    ['trigger', { trigger: true }, true],
    ['grip', { trigger: true }, false],
    ['trackpad', { trackpad_touched: true }, false],
    ['trackpad', { trackpad_pressed: true }, true],
    ['system', { system: true }, true],
    ['none', { trigger: true, grip: true, menu: true, thumb: true, system: true }, false],
  ])('click input %s with %j held: %s', (input, change, held) => {
    expect(clickInputHeld(trackerRecord(change), input)).toBe(held);
  });

  it.each<[boolean, string, string]>([
    [true, 'Écran 1/2 · DP-1 (principal)', 'Screen 1/2 · DP-1 (primary)'],
    [false, 'Écran 1/2 · DP-1', 'Screen 1/2 · DP-1'],
  ])('a monitor that is primary (%s) reads %s, in English %s', (primary, label, english) => {
    const monitor = { id: 'DP-1', x: 0, y: 0, width: 1920, height: 1080, is_primary: primary };
    expect(monitorLabel(monitor, 0, 2, inFrench())).toBe(label);
    expect(monitorLabel(monitor, 0, 2, inEnglish())).toBe(english);
  });
});
