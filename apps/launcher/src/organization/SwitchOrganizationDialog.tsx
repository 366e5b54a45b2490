import { useMutation, useQueryClient } from '@tanstack/react-query';
import { ArrowLeftRight } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Organization } from '../api/types';
import { formatJoinCodeInput, hyphenateJoinCode } from '../auth/joinCode';
import { serverErrorText } from '../api/errors';
import { ConfirmDialog } from '../components/ConfirmDialog';
import { storeOrganization } from '../session/sessionSync';
import { switchOrganization } from './requests';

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
  const queryClient = useQueryClient();
  const [code, setCode] = useState('');
  const [error, setError] = useState<string | null>(null);
  const move = useMutation({ mutationFn: switchOrganization });

  // The error belongs to one visit of the dialog; the typed code stays for the next.
  const close = () => {
    setError(null);
    onClose();
  };

  const submit = async () => {
    if (!code.trim()) {
      setError(t('organization.switch.errors.code_required'));
      return;
    }
    setError(null);
    try {
      const next = await move.mutateAsync(code);
      await storeOrganization(next);
      // Members, catalogue and roles all belonged to the organization just left.
      void queryClient.invalidateQueries();
      setCode('');
      close();
    } catch (e) {
      setError(serverErrorText(e) || t('organization.switch.errors.failed'));
    }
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
      loading={move.isPending}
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
            onChange={(e) => {
              setCode(formatJoinCodeInput(e.target.value));
              setError(null);
            }}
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
