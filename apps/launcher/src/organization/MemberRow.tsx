import { Crown, Trash2, UserRound } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { AssignableRole, Member } from './requests';
import { RoleMenu } from './RoleMenu';
import { roleKey, roleName } from './roles';

interface Props {
  member: Member;
  isYou: boolean;
  /** The signed-in owner may change this member's role and remove them. */
  editable: boolean;
  menuOpen: boolean;
  onToggleMenu(): void;
  onCloseMenu(): void;
  onChangeRole(role: AssignableRole): void;
  onRemove(): void;
}

export function MemberRow({ member, isYou, editable, menuOpen, onToggleMenu, onCloseMenu, onChangeRole, onRemove }: Props) {
  const { t } = useTranslation();
  return (
    <li className="member" aria-label={member.name}>
      {member.image ? <img className="avatar" src={member.image} alt="" /> : <UserRound className="avatar avatar-placeholder" size={32} />}
      <div className="member-who">
        <span className="member-name">
          {member.name}
          {isYou && <span className="badge badge-you">{t('organization.members.you')}</span>}
        </span>
        <span className="member-email">{member.email}</span>
      </div>
      {editable ? (
        <>
          <RoleMenu role={member.role} open={menuOpen} onToggle={onToggleMenu} onClose={onCloseMenu} onChoose={onChangeRole} />
          <button
            type="button"
            className="btn btn-ghost btn-icon danger-hover"
            title={t('organization.members.kick_tooltip')}
            aria-label={t('organization.members.kick_tooltip')}
            onClick={onRemove}
          >
            <Trash2 size={15} />
          </button>
        </>
      ) : (
        <span className={`badge role-badge role-${roleName(member.role)}`}>
          {member.role === 'owner' && <Crown size={12} />}
          {t(roleKey(member.role))}
        </span>
      )}
    </li>
  );
}
