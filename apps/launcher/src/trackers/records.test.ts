import { describe, expect, it } from 'vitest';
import { holdState } from './calibrationHold';
import { poseState, sameLighthouses, sameStrip, stripTrackers, type LighthouseRecord, type StripTracker, type TrackerRecord } from './records';

const tracker: StripTracker = { index: 3, serial: 'LHR-1', connected: true, valid: true, battery: 0.501, is_charging: false };

describe('tracker status strip', () => {
  it.each<[string, Partial<StripTracker>, boolean]>([
    ['battery noise within the same percent', { battery: 0.504 }, true],
    ['battery change of a whole percent', { battery: 0.51 }, false],
    ['battery becoming unknown', { battery: null }, false],
    ['pose lost', { valid: false }, false],
    ['charging starts', { is_charging: true }, false],
    ['another serial', { serial: 'LHR-2' }, false],
    ['another index', { index: 4 }, false],
  ])('%s: same strip is %s', (_, change, same) => {
    expect(sameStrip([tracker], [{ ...tracker, ...change }])).toBe(same);
  });

  it('redraws when the list changes length or order', () => {
    const other = { ...tracker, index: 5, serial: 'LHR-5' };
    expect(sameStrip([tracker], [tracker, other])).toBe(false);
    expect(sameStrip([tracker, other], [other, tracker])).toBe(false);
  });

  it('keeps only connected trackers with the strip members', () => {
    const records = [
      { ...tracker, role: 'TrackerRole_Waist', trigger: true },
      { ...tracker, index: 4, connected: false },
    ] as TrackerRecord[];
    expect(stripTrackers(records)).toEqual([tracker]);
  });

  it.each<[boolean, boolean, string]>([
    [true, true, 'ok'],
    [true, false, 'partial'],
    [false, false, 'lost'],
    [false, true, 'lost'],
  ])('connected %s, valid %s gives a %s dot', (connected, valid, state) => {
    expect(poseState({ connected, valid })).toBe(state);
  });
});

describe('base station list', () => {
  const base: LighthouseRecord = { index: 1, serial: 'LHB-1', model: 'Valve SR Imp', connected: true, valid: true };
  it.each<[string, Partial<LighthouseRecord>, boolean]>([
    ['nothing changed', {}, true],
    ['another model', { model: 'HTC V2-XD/XE' }, false],
    ['tracking lost', { valid: false }, false],
    ['disconnected', { connected: false }, false],
  ])('%s: same list is %s', (_, change, same) => {
    expect(sameLighthouses([base], [{ ...base, ...change }])).toBe(same);
  });
});

describe('trigger + grip hold', () => {
  it.each<[number, ReturnType<typeof holdState>]>([
    [0, { kind: 'silent' }],
    [1999, { kind: 'silent' }],
    [2000, { kind: 'countdown', seconds: 8 }],
    [2900, { kind: 'countdown', seconds: 8 }],
    [3000, { kind: 'countdown', seconds: 7 }],
    [9900, { kind: 'countdown', seconds: 1 }],
    [10000, { kind: 'fire' }],
  ])('held %i ms', (held, state) => {
    expect(holdState(held)).toEqual(state);
  });

  it.each<[number, ReturnType<typeof holdState>]>([
    [999, { kind: 'silent' }],
    [1000, { kind: 'countdown', seconds: 8 }],
    [4500, { kind: 'countdown', seconds: 1 }],
    [4999, { kind: 'countdown', seconds: 1 }],
    [5000, { kind: 'fire' }],
  ])('held %i ms of a hold shortened to half', (held, state) => {
    expect(holdState(held, 0.5)).toEqual(state);
  });
});
