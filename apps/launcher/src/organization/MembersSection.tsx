import { Users } from 'lucide-react';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { Section } from '../components/Section';
import { MemberRow } from './MemberRow';
import { changeRole, removeMember, type AssignableRole, type Member } from './requests';
import { canActOn, memberCountKey, type Permissions } from './roles';
import { alertFailure } from './useOrganizationEdits';

interface Props {
  members: readonly Member[];
  loading: boolean;
  /** The list could not be loaded (offline, or the server failed): nothing is known of it. */
  unavailable: boolean;
  permissions: Permissions;
  userId: string | undefined;
  reload(): Promise<unknown>;
}

/** The members in the server's order, with the owner's role menus and removals. */
export function MembersSection({ members, loading, unavailable, permissions, userId, reload }: Props) {
  const { t } = useTranslation();
  const [roleMenuFor, setRoleMenuFor] = useState<string | null>(null);
  // The target outlives the dialog's closing so that its title keeps the name while it fades.
  const [kickTarget, setKickTarget] = useState<Member | null>(null);
  const [kickOpen, setKickOpen] = useState(false);
  const roleChange = useMutation({ mutationFn: ({ id, role }: { id: string; role: AssignableRole }) => changeRole(id, role) });
  const removal = useMutation({ mutationFn: removeMember });

  const setRole = async (member: Member, role: AssignableRole) => {
    setRoleMenuFor(null);
    try {
      await roleChange.mutateAsync({ id: member.id, role });
      await reload();
    } catch (e) {
      alertFailure(e, t('organization.errors.role_change_failed'));
    }
  };

  const kick = async () => {
    if (!kickTarget) return;
    try {
      await removal.mutateAsync(kickTarget.id);
    } catch (e) {
      alertFailure(e, t('organization.errors.kick_failed'));
      return;
    }
    await reload();
    setKickOpen(false);
  };

  if (unavailable) {
    return (
      <Section icon={<Users size={16} />} title={t('organization.members.title')}>
        <p className="muted" role="status">
          {t('offline.members_unavailable')}
        </p>
      </Section>
    );
  }

  const count = (
    <span className="member-count" data-testid="member-count">
      {members.length} {t(memberCountKey(members.length))}
    </span>
  );

  return (
    <Section icon={<Users size={16} />} title={t('organization.members.title')} actions={count}>
      {members.length === 0 ? (
        <p className="muted">{loading ? t('organization.loading') : t('organization.members.empty')}</p>
      ) : (
        <ul className="member-list">
          {members.map((member) => (
            <MemberRow
              key={member.id}
              member={member}
              isYou={member.user_id === userId}
              editable={canActOn(permissions, member, userId)}
              menuOpen={roleMenuFor === member.id}
              onToggleMenu={() => setRoleMenuFor((open) => (open === member.id ? null : member.id))}
              onCloseMenu={() => setRoleMenuFor(null)}
              onChangeRole={(role) => void setRole(member, role)}
              onRemove={() => {
                setKickTarget(member);
                setKickOpen(true);
              }}
            />
          ))}
        </ul>
      )}
      <ConfirmDialog
        open={kickOpen}
        title={t('organization.kick_modal.title', { name: kickTarget?.name ?? '' })}
        description={t('organization.kick_modal.desc')}
        confirmLabel={t('organization.kick_modal.confirm')}
        cancelLabel={t('organization.kick_modal.cancel')}
        loading={removal.isPending}
        onConfirm={() => void kick()}
        onCancel={() => setKickOpen(false)}
      />
    </Section>
  );
}
