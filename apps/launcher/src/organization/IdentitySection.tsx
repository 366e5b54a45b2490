import { ArrowLeftRight, Check, Copy, Fingerprint, Pencil, RefreshCw } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Organization } from '../api/types';
import { hyphenateJoinCode } from '../auth/joinCode';
import { NameEditor } from '../components/NameEditor';
import { Section } from '../components/Section';
import { useCopied } from '../components/useCopied';
import type { Permissions } from './roles';
import { useOrganizationEdits } from './useOrganizationEdits';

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
  const [editing, setEditing] = useState(false);
  const [nameInput, setNameInput] = useState('');
  const code = organization.join_code ? hyphenateJoinCode(organization.join_code) : null;

  const save = async () => {
    const name = nameInput.trim();
    if (!name || name === organization.name) {
      setEditing(false);
      return;
    }
    if (await edits.rename(name, t('organization.errors.rename_failed'))) setEditing(false);
  };

  return (
    <Section icon={<Fingerprint size={16} />} title={t('organization.identity.title')}>
      <div className="field-row">
        <span className="field-label">{t('organization.identity.name_label')}</span>
        {editing ? (
          <NameEditor
            label={t('organization.identity.name_label')}
            value={nameInput}
            onChange={setNameInput}
            onSave={() => void save()}
            onCancel={() => setEditing(false)}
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
                onClick={() => {
                  setNameInput(organization.name);
                  setEditing(true);
                }}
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
              onClick={() => void edits.regenerate(t('organization.errors.regen_failed'))}
            >
              <RefreshCw size={13} className={edits.regenerating ? 'spin' : undefined} /> {t('organization.identity.regenerate')}
            </button>
          )}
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
