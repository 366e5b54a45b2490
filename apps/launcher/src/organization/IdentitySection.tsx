import { ArrowLeftRight, Check, Copy, Fingerprint, Pencil, RefreshCw } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { Organization } from '../api/types';
import { hyphenateJoinCode } from '../auth/joinCode';
import { NameEditor } from '../components/NameEditor';
import { Section } from '../components/Section';
import { useCopied } from '../components/useCopied';
import type { Permissions } from './roles';
import { useOrganizationEdits, useRenameEditor } from './useOrganizationEdits';
import { useRegenerateConfirmation } from './useRegenerateConfirmation';

const COPIED_MS = 1500;

interface Props {
  organization: Organization;
  permissions: Permissions;
  onSwitch(): void;
}

/** Name, invitation code and identifier of the organization, and the way out to another one. */
export function IdentitySection({ organization, permissions, onSwitch }: Props) {
  const { t } = useTranslation();
  const edits = useOrganizationEdits();
  const { copied, copy } = useCopied(COPIED_MS);
  const name = useRenameEditor(edits, organization.name, t('organization.errors.rename_failed'), 'trimmed');
  const code = organization.join_code ? hyphenateJoinCode(organization.join_code) : null;
  const regenerate = useRegenerateConfirmation(edits, organization.join_code, t('organization.errors.regen_failed'));

  return (
    <Section icon={<Fingerprint size={16} />} title={t('organization.identity.title')}>
      <div className="field-row">
        <span className="field-label">{t('organization.identity.name_label')}</span>
        {name.editing ? (
          <NameEditor
            label={t('organization.identity.name_label')}
            value={name.text}
            onChange={name.setText}
            onSave={() => void name.save()}
            onCancel={name.cancel}
            saving={edits.renaming}
            saveDisabled={false}
            saveLabel={t('organization.identity.save')}
            saveContent={edits.renaming ? '…' : t('organization.identity.save')}
            cancelLabel={t('organization.identity.cancel')}
            cancelContent={t('organization.identity.cancel')}
          />
        ) : (
          <div className="field-value">
            <strong data-testid="organization-page-name">{organization.name}</strong>
            {permissions.canManage && (
              <button
                type="button"
                className="btn btn-small"
                onClick={name.start}
              >
                <Pencil size={13} /> {t('organization.identity.edit')}
              </button>
            )}
          </div>
        )}
      </div>

      <div className="field-row">
        <div>
          <span className="field-label">{t('organization.identity.join_code_label')}</span>
          <p className="field-hint">{t('organization.identity.join_code_desc')}</p>
        </div>
        <div className="field-value">
          <span className="join-code join-code-large" data-testid="organization-page-code">
            {hyphenateJoinCode(organization.join_code)}
          </span>
          <button type="button" className="btn btn-small" disabled={!code} onClick={() => code && void copy(code)}>
            {copied ? <Check size={13} /> : <Copy size={13} />}
            {copied ? t('organization.identity.copied') : t('organization.identity.copy')}
          </button>
          {permissions.canManage && (
            <button
              type="button"
              className="btn btn-small"
              disabled={edits.regenerating}
              onClick={regenerate.ask}
            >
              <RefreshCw size={13} className={edits.regenerating ? 'spin' : undefined} /> {t('organization.identity.regenerate')}
            </button>
          )}
          {regenerate.dialog}
        </div>
      </div>

      <div className="field-row">
        <span className="field-label">{t('organization.identity.id_label')}</span>
        <code className="organization-id">{organization.id}</code>
      </div>

      <hr className="rule" />
      <button type="button" className="link-button link-button-inline" onClick={onSwitch}>
        <ArrowLeftRight size={14} /> {t('organization.switch.submit')}
      </button>
    </Section>
  );
}
