import { useQuery } from '@tanstack/react-query';
import { useSessionStore } from '../stores/sessionStore';
import { membersQuery, type Member } from './requests';
import { ownRole, permissionsOf } from './roles';

const NO_MEMBERS: readonly Member[] = [];

/**
 * The organization's members and what the signed-in user may do there, known once the
 * list holds their own row. A failed load keeps the list as it was, without a message.
 */
export function useMembers(organizationId: string) {
  const userId = useSessionStore((s) => s.user?.id);
  const list = useQuery(membersQuery(organizationId));
  const members = list.data ?? NO_MEMBERS;
  return { list, members, userId, permissions: permissionsOf(ownRole(members, userId)) };
}
