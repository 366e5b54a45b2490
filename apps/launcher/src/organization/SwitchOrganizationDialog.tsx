import { ArrowLeftRight } from 'lucide-react';
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import type { Organization } from '../api/types';
import { hyphenateJoinCode } from '../auth/joinCode';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { useJoinByCode } from './useJoinByCode';

interface Props {
  open: boolean;
  organization: Organization;
  /** An owner who leaves members behind hands the organization on. */
  ownerLeavesMembers: boolean;
  onClose(): void;
}

/** Leaving for the organization of a typed invitation code; what was typed stays until it succeeds. */
export function SwitchOrganizationDialog({ open, organization, ownerLeavesMembers, onClose }: Props) {
  const { t } = useTranslation();
  const id = useId();
  const join = useJoinByCode();
  const { code, error } = join;

  // The error belongs to one visit of the dialog; the typed code stays for the next.
  const close = () => {
    join.clearError();
    onClose();
  };

  const submit = async () => {
    if (await join.submit()) close();
  };

  return (
    <ConfirmDialog
      open={open}
      variant="default"
      icon={<ArrowLeftRight size={20} />}
      title={t('organization.switch_modal.title')}
      description={t('organization.switch_modal.desc')}
      confirmLabel={t('organization.switch_modal.confirm')}
      cancelLabel={t('organization.switch_modal.cancel')}
      loading={join.pending}
      onConfirm={() => void submit()}
      onCancel={close}
    >
      <div className="dialog-body">
        <div className="field">
          <label htmlFor={`${id}-code`}>{t('organization.switch_modal.code_label')}</label>
          <input
            id={`${id}-code`}
            className="input join-code-input"
            autoFocus
            autoComplete="off"
            spellCheck={false}
            maxLength={7}
            placeholder={t('organization.switch.code_placeholder')}
            value={code}
            aria-invalid={error !== null}
            aria-describedby={error ? `${id}-error` : undefined}
            onChange={(e) => join.setCode(e.target.value)}
          />
          {error && (
            <p id={`${id}-error`} className="form-error" role="alert">
              {error}
            </p>
          )}
        </div>
        <div className="note">
          <strong>{t('organization.switch_modal.current_code_title')}</strong>
          <p>
            {t('organization.switch_modal.current_code_desc')} <span className="join-code">{hyphenateJoinCode(organization.join_code)}</span>
          </p>
          {ownerLeavesMembers && <p>{t('organization.switch_modal.owner_transfer_desc')}</p>}
        </div>
      </div>
    </ConfirmDialog>
  );
}
