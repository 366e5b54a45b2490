import { Check, Copy, Pencil, RefreshCw, UserRound, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { Organization } from '../api/types';
import { displayJoinCode, NO_JOIN_CODE } from '../auth/joinCode';
import { NameEditor } from '../components/NameEditor';
import { Section } from '../components/Section';
import { useCopied } from '../components/useCopied';
import { useMembers } from '../organization/useMembers';
import { useOrganizationEdits, useRenameEditor } from '../organization/useOrganizationEdits';
import { useRegenerateConfirmation } from '../organization/useRegenerateConfirmation';
import { useSessionStore } from '../stores/sessionStore';
import { TEXTS } from './texts';

const COPIED_MS = 2000;

/** The organization's name and code, with the changes the user's role allows. */
function OrganizationRows({ organization }: { organization: Organization }) {
  const { t } = useTranslation();
  const { permissions } = useMembers(organization.id);
  const edits = useOrganizationEdits();
  const { copied, copy } = useCopied(COPIED_MS);
  const name = useRenameEditor(edits, organization.name, TEXTS.renameFailed, 'as typed');
  const code = displayJoinCode(organization.join_code);
  const regenerate = useRegenerateConfirmation(edits, organization.join_code, TEXTS.regenerateFailed);

  return (
    <>
      <dt>{t('settings.account.organization')}</dt>
      <dd>
        {name.editing ? (
          <NameEditor
            label={t('settings.account.organization')}
            value={name.text}
            onChange={name.setText}
            onSave={() => void name.save()}
            onCancel={name.cancel}
            saving={edits.renaming}
            saveDisabled={!name.text.trim()}
            saveLabel={TEXTS.save}
            saveContent={<Check size={14} />}
            cancelLabel={TEXTS.cancel}
            cancelContent={<X size={14} />}
          />
        ) : (
          <span className="fact-with-tools">
            <span data-testid="settings-organization-name">{organization.name}</span>
            {permissions.canManage && (
              <button
                type="button"
                className="btn btn-ghost btn-icon"
                title={TEXTS.edit}
                aria-label={TEXTS.edit}
                onClick={name.start}
              >
                <Pencil size={14} />
              </button>
            )}
          </span>
        )}
      </dd>
      <dt>{t('settings.account.join_code')}</dt>
      <dd>
        <span className="fact-with-tools">
          <span className="join-code" data-testid="settings-join-code">
            {code}
          </span>
          <button
            type="button"
            className="btn btn-ghost btn-icon"
            title={copied ? t('settings.account.copied') : t('settings.account.copy_code')}
            aria-label={t('settings.account.copy_code')}
            disabled={code === NO_JOIN_CODE}
            onClick={() => void copy(code)}
          >
            {copied ? <Check size={14} /> : <Copy size={14} />}
          </button>
          {copied && <span className="copied">{t('settings.account.copied')}</span>}
          {permissions.canManage && (
            <button
              type="button"
              className="btn btn-ghost btn-icon"
              title={t('settings.account.regenerate_code')}
              aria-label={t('settings.account.regenerate_code')}
              disabled={edits.regenerating}
              onClick={regenerate.ask}
            >
              <RefreshCw size={14} className={edits.regenerating ? 'spin' : undefined} />
            </button>
          )}
          {regenerate.dialog}
        </span>
      </dd>
    </>
  );
}

export function AccountSection() {
  const { t } = useTranslation();
  const organization = useSessionStore((s) => s.organization);
  const email = useSessionStore((s) => s.user?.email);
  return (
    <Section icon={<UserRound size={16} />} title={t('settings.account.title')}>
      <dl className="facts">
        {organization ? (
          <OrganizationRows organization={organization} />
        ) : (
          <>
            <dt>{t('settings.account.join_code')}</dt>
            <dd>{NO_JOIN_CODE}</dd>
          </>
        )}
        <dt>{t('settings.account.user')}</dt>
        <dd data-testid="settings-user">{email}</dd>
      </dl>
    </Section>
  );
}
