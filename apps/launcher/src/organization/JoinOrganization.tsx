import { Building2 } from 'lucide-react';
import { useId, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { FormError } from '../components/FormError';
import { Section } from '../components/Section';
import { useJoinByCode } from './useJoinByCode';

/** For a user in no organization (a member who was removed): the way into one, by its invitation code. */
export function JoinOrganization() {
  const { t } = useTranslation();
  const id = useId();
  const join = useJoinByCode();
  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    void join.submit();
  };
  return (
    <div className="page-stack">
      <header className="page-header">
        <h1>{t('organization.title')}</h1>
        <p className="muted">{t('organization.no_org')}</p>
      </header>
      <Section icon={<Building2 size={16} />} title={t('organization_join.title')}>
        <p className="field-hint">{t('organization_join.desc')}</p>
        <form className="page-stack" onSubmit={onSubmit}>
          <div className="field">
            <label htmlFor={`${id}-code`}>{t('organization_join.code_label')}</label>
            <input
              id={`${id}-code`}
              className="input join-code-input input-compact"
              autoComplete="off"
              spellCheck={false}
              maxLength={7}
              placeholder={t('organization.switch.code_placeholder')}
              value={join.code}
              aria-invalid={join.error !== null}
              onChange={(e) => join.setCode(e.target.value)}
            />
            <FormError message={join.error} />
          </div>
          <div className="field-value">
            <button type="submit" className="btn btn-primary" disabled={join.pending}>
              {join.pending ? '…' : t('organization_join.submit')}
            </button>
          </div>
        </form>
      </Section>
    </div>
  );
}
