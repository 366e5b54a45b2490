import type { Member } from './requests';

/** What the signed-in user may do on the Organization page, from their own row of the member list. */
export interface Permissions {
  /** Rename the organization and regenerate its code: owners and admins. */
  canManage: boolean;
  /** Change roles and remove members: owners only. */
  isOwner: boolean;
}

/** The signed-in user's role: none while the list is empty or does not hold them. */
export function ownRole(members: readonly Member[], userId: string | undefined): string | null {
  return members.find((m) => m.user_id === userId)?.role ?? null;
}

export function permissionsOf(role: string | null): Permissions {
  return { canManage: role === 'owner' || role === 'admin', isOwner: role === 'owner' };
}

/** An owner acts on any other member who is not an owner too. */
export function canActOn(permissions: Permissions, member: Member, userId: string | undefined): boolean {
  return permissions.isOwner && member.user_id !== userId && member.role !== 'owner';
}

export type RoleName = 'owner' | 'admin' | 'member';

/** Any role besides owner and admin reads as member. */
export function roleName(role: string): RoleName {
  return role === 'owner' || role === 'admin' ? role : 'member';
}

/** Translation key of a role's name. */
export const roleKey = (role: string) => `organization.members.role_${roleName(role)}`;

/** Translation key of the word after the member count: singular for none and for one. */
export function memberCountKey(count: number): string {
  return count > 1 ? 'organization.members.count_plural' : 'organization.members.count_singular';
}
