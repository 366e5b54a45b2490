import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate } from 'react-router-dom';
import { formatJoinCodeInput } from '../auth/joinCode';
import { registrationError, type OrganizationMode } from '../auth/registrationChecks';
import { serverErrorText } from '../api/errors';
import { AuthCard } from '../components/AuthCard';
import { FormError } from '../components/FormError';
import { useSession } from '../session/useSession';

export default function RegisterPage() {
  const { t } = useTranslation('translation', { keyPrefix: 'auth' });
  const { register } = useSession();
  const navigate = useNavigate();
  const [name, setName] = useState('');
  const [mode, setMode] = useState<OrganizationMode>('join');
  const [joinCode, setJoinCode] = useState('');
  const [organizationName, setOrganizationName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirmPassword, setConfirmPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);

  const switchMode = (next: OrganizationMode) => {
    if (next === mode) return;
    setMode(next);
    setJoinCode('');
    setOrganizationName('');
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setError(null);
    const failed = registrationError({ password, confirmPassword, mode, joinCode, organizationName });
    if (failed) {
      setError(t(failed));
      return;
    }
    setSubmitting(true);
    try {
      await register({
        name,
        organizationName: mode === 'create' ? organizationName.trim() : '',
        email,
        password,
        joinCode: mode === 'join' ? joinCode.trim().toUpperCase() : undefined,
      });
      navigate('/', { replace: true });
    } catch (err) {
      setError(serverErrorText(err) || t('errors.general'));
    } finally {
      setSubmitting(false);
    }
  };

  return (
    <AuthCard
      subtitle={t('register.subtitle')}
      footer={
        <>
          {t('register.have_account')} <Link to="/login">{t('register.login_link')}</Link>
        </>
      }
    >
      <form className="auth-form" onSubmit={submit}>
        <div className="field">
          <label htmlFor="register-name">{t('register.name_label')}</label>
          <input
            id="register-name"
            className="input"
            required
            autoComplete="name"
            placeholder={t('register.name_placeholder')}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </div>
        <div className="group" role="group" aria-label={t('register.org_group')}>
          <span className="field-label">{t('register.org_group')}</span>
          <div className="segmented">
            <button type="button" aria-pressed={mode === 'join'} onClick={() => switchMode('join')}>
              {t('register.join_mode')}
            </button>
            <button type="button" aria-pressed={mode === 'create'} onClick={() => switchMode('create')}>
              {t('register.create_mode')}
            </button>
          </div>
          {mode === 'join' ? (
            <div className="field">
              <label htmlFor="register-code">{t('register.join_code_label')}</label>
              <input
                id="register-code"
                className="input join-code"
                autoComplete="off"
                spellCheck={false}
                maxLength={7}
                placeholder={t('register.join_code_placeholder')}
                value={joinCode}
                onChange={(e) => setJoinCode(formatJoinCodeInput(e.target.value))}
              />
            </div>
          ) : (
            <div className="field">
              <label htmlFor="register-org">{t('register.org_name_label')}</label>
              <input
                id="register-org"
                className="input"
                autoComplete="organization"
                placeholder={t('register.org_name_placeholder')}
                value={organizationName}
                onChange={(e) => setOrganizationName(e.target.value)}
              />
            </div>
          )}
        </div>
        <div className="field">
          <label htmlFor="register-email">{t('login.email_label')}</label>
          <input
            id="register-email"
            className="input"
            type="email"
            required
            autoComplete="email"
            placeholder={t('register.email_placeholder')}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="register-password">{t('login.password_label')}</label>
          <input
            id="register-password"
            className="input"
            type="password"
            required
            autoComplete="new-password"
            placeholder="••••••••"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="register-confirm">{t('register.confirm_password_label')}</label>
          <input
            id="register-confirm"
            className="input"
            type="password"
            required
            autoComplete="new-password"
            placeholder="••••••••"
            value={confirmPassword}
            onChange={(e) => setConfirmPassword(e.target.value)}
          />
        </div>
        <button type="submit" className="btn btn-primary" disabled={submitting}>
          {submitting ? t('register.loading') : t('register.submit')}
        </button>
        <FormError message={error} />
      </form>
    </AuthCard>
  );
}
