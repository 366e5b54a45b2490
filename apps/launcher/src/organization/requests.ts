import { queryOptions } from '@tanstack/react-query';
import { api } from '../api/client';
import type { Organization } from '../api/types';

/** One member of the signed-in user's organization, in the server's order. */
export interface Member {
  id: string;
  user_id: string;
  name: string;
  email: string;
  image: string | null;
  /** "owner", "admin" or any other role text. */
  role: string;
}

/** The roles an owner hands out. */
export type AssignableRole = 'admin' | 'member';

const ORGANIZATION = '/api/user/organization';
const memberPath = (memberId: string) => `${ORGANIZATION}/members/${encodeURIComponent(memberId)}`;

/** Asked again whenever the page opens: members come and go from other machines. */
export function membersQuery(organizationId: string) {
  return queryOptions({
    queryKey: ['organization', organizationId, 'members'],
    queryFn: () => api.get<Member[]>(`${ORGANIZATION}/members`),
    staleTime: 0,
  });
}

export const renameOrganization = (name: string) => api.put<Pick<Organization, 'name'>>(ORGANIZATION, { name });

export const regenerateJoinCode = () => api.post<Pick<Organization, 'join_code'>>(`${ORGANIZATION}/regenerate-code`, {});

export const changeRole = (memberId: string, role: AssignableRole) => api.patch<unknown>(`${memberPath(memberId)}/role`, { role });

export const removeMember = (memberId: string) => api.delete<unknown>(memberPath(memberId));

/** `joinCode` goes as typed, hyphen included: the server reduces it. */
export const switchOrganization = (joinCode: string) => api.post<Organization>(`${ORGANIZATION}/switch`, { join_code: joinCode });
