import { ChevronDown } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { AssignableRole } from './requests';
import { roleKey } from './roles';

const CHOICES: readonly AssignableRole[] = ['admin', 'member'];

interface Props {
  role: string;
  open: boolean;
  onToggle(): void;
  onClose(): void;
  onChoose(role: AssignableRole): void;
}

/** The owner's control over another member's role: the current role, and a menu of the two that can be given. */
export function RoleMenu({ role, open, onToggle, onClose, onChoose }: Props) {
  const { t } = useTranslation();
  return (
    <div className="role-menu" onMouseLeave={open ? onClose : undefined}>
      <button type="button" className="btn btn-small role-button" aria-haspopup="menu" aria-expanded={open} onClick={onToggle}>
        {t(roleKey(role))}
        <ChevronDown size={13} />
      </button>
      {open && (
        <div className="role-list" role="menu">
          {CHOICES.map((choice) => (
            <button key={choice} type="button" role="menuitem" className="role-item" onClick={() => onChoose(choice)}>
              {t(roleKey(choice))}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
