import { describe, expect, it } from 'vitest';
import type { Member } from './requests';
import { canActOn, memberCountKey, ownRole, permissionsOf, roleKey } from './roles';

const member = (user_id: string, role: string): Member => ({ id: `m-${user_id}`, user_id, name: user_id, email: `${user_id}@x.test`, image: null, role });
const team = [member('olga', 'owner'), member('adam', 'admin'), member('mia', 'member'), member('omar', 'guest')];

describe('permissions on the Organization page', () => {
  it.each([
    ['olga', { canManage: true, isOwner: true }],
    ['adam', { canManage: true, isOwner: false }],
    ['mia', { canManage: false, isOwner: false }],
    ['omar', { canManage: false, isOwner: false }],
    ['stranger', { canManage: false, isOwner: false }],
  ])('%s may do %j', (userId, permissions) => {
    expect(permissionsOf(ownRole(team, userId))).toEqual(permissions);
  });

  it('knows no role while the list is empty', () => {
    expect(ownRole([], 'olga')).toBeNull();
  });

  it.each([
    ['olga', ['mia', 'omar', 'adam'], ['olga']],
    ['adam', [], ['olga', 'adam', 'mia', 'omar']],
    ['mia', [], ['olga', 'adam', 'mia', 'omar']],
  ])('%s acts on %j and never on %j', (userId, allowed, refused) => {
    const permissions = permissionsOf(ownRole(team, userId));
    for (const id of allowed) expect(canActOn(permissions, team.find((m) => m.user_id === id)!, userId)).toBe(true);
    for (const id of refused) expect(canActOn(permissions, team.find((m) => m.user_id === id)!, userId)).toBe(false);
  });

  it('leaves a second owner alone', () => {
    const owners = [member('olga', 'owner'), member('otto', 'owner')];
    expect(canActOn(permissionsOf('owner'), owners[1]!, 'olga')).toBe(false);
  });

  it.each([
    ['owner', 'organization.members.role_owner'],
    ['admin', 'organization.members.role_admin'],
    ['member', 'organization.members.role_member'],
    ['guest', 'organization.members.role_member'],
    ['Owner', 'organization.members.role_member'],
  ])('role %j reads as %s', (role, key) => {
    expect(roleKey(role)).toBe(key);
  });

  it.each([
    [0, 'organization.members.count_singular'],
    [1, 'organization.members.count_singular'],
    [2, 'organization.members.count_plural'],
    [17, 'organization.members.count_plural'],
  ])('%i is followed by %s', (count, key) => {
    expect(memberCountKey(count)).toBe(key);
  });
});
