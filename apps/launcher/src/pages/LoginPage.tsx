import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate } from 'react-router-dom';
import { serverErrorText } from '../api/errors';
import { AuthCard } from '../components/AuthCard';
import { FormError } from '../components/FormError';
import { authClient } from '../session/authClient';
import { useSession } from '../session/useSession';

export default function LoginPage() {
  const { t } = useTranslation('translation', { keyPrefix: 'auth' });
  const { login } = useSession();
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [resetOpen, setResetOpen] = useState(false);
  const [resetEmail, setResetEmail] = useState('');
  const [resetSending, setResetSending] = useState(false);
  const [resetSent, setResetSent] = useState(false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setError(null);
    setSubmitting(true);
    try {
      await login(email, password);
      navigate('/', { replace: true });
    } catch (err) {
      setError(serverErrorText(err) || t('errors.general'));
    } finally {
      setSubmitting(false);
    }
  };

  const openReset = () => {
    setError(null);
    setResetSent(false);
    setResetEmail(email.trim());
    setResetOpen(true);
  };

  const sendReset = async () => {
    const address = resetEmail.trim();
    if (!address) {
      setError(t('reset.need_email'));
      return;
    }
    setError(null);
    setResetSending(true);
    try {
      await authClient.requestPasswordReset({ email: address });
    } catch {
      // the answer never tells whether the account exists
    }
    setResetSending(false);
    setResetOpen(false);
    setResetSent(true);
  };

  return (
    <AuthCard
      subtitle={t('login.subtitle')}
      footer={
        <>
          {t('login.no_account')} <Link to="/register">{t('login.register_link')}</Link>
        </>
      }
    >
      <form className="auth-form" onSubmit={submit}>
        <div className="field">
          <label htmlFor="login-email">{t('login.email_label')}</label>
          <input
            id="login-email"
            className="input"
            type="email"
            required
            autoFocus
            autoComplete="email"
            placeholder={t('login.email_placeholder')}
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="login-password">{t('login.password_label')}</label>
          <input
            id="login-password"
            className="input"
            type="password"
            required
            autoComplete="current-password"
            placeholder="••••••••"
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
          {!resetOpen && (
            <button type="button" className="link-button" onClick={openReset}>
              {t('login.forgot_link')}
            </button>
          )}
        </div>
        {resetOpen && (
          <div className="reset-panel" data-testid="reset-panel">
            <p>{t('reset.description')}</p>
            <div className="field">
              <label htmlFor="reset-email">{t('reset.email_label')}</label>
              <input
                id="reset-email"
                className="input"
                type="email"
                autoComplete="email"
                placeholder={t('login.email_placeholder')}
                value={resetEmail}
                onChange={(e) => setResetEmail(e.target.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') {
                    e.preventDefault();
                    void sendReset();
                  }
                }}
              />
            </div>
            <div className="row">
              <button type="button" className="btn btn-primary" disabled={resetSending} onClick={() => void sendReset()}>
                {resetSending ? t('reset.sending') : t('reset.submit')}
              </button>
              <button type="button" className="btn btn-ghost" onClick={() => setResetOpen(false)}>
                {t('reset.cancel')}
              </button>
            </div>
          </div>
        )}
        {resetSent && (
          <p className="form-notice" role="status">
            {t('reset.sent')}
          </p>
        )}
        <button type="submit" className="btn btn-primary" disabled={submitting}>
          {submitting ? t('login.loading') : t('login.submit')}
        </button>
        <FormError message={error} />
      </form>
    </AuthCard>
  );
}
