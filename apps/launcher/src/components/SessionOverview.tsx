import { Building2, LogOut, UserRound } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { displayJoinCode } from '../auth/joinCode';
import { useSession } from '../session/useSession';
import { useSessionStore } from '../stores/sessionStore';
import { ConfirmDialog } from './ConfirmDialog';
import { LanguageSelect } from './LanguageSelect';

function formatDate(text: string, language: string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : date.toLocaleDateString(language, { dateStyle: 'long' });
}

/** Who is signed in on this machine, and for which organization; signing out. */
export function SessionOverview() {
  const { t, i18n } = useTranslation();
  const { user, isOffline, logout } = useSession();
  const organization = useSessionStore((s) => s.organization);
  const [confirming, setConfirming] = useState(false);
  const [signingOut, setSigningOut] = useState(false);

  if (!user) return null;

  const signOut = async () => {
    setSigningOut(true);
    try {
      await logout();
    } finally {
      setSigningOut(false);
      setConfirming(false);
    }
  };

  return (
    <div className="overview" data-testid="session-overview">
      <h2 className="overview-heading">{t('shell.overview.heading')}</h2>
      {isOffline && <p className="form-notice">{t('shell.overview.offline_note')}</p>}
      <section className="card">
        <h2>
          <UserRound size={16} /> {t('shell.overview.operator')}
        </h2>
        <dl className="facts">
          <dt>{t('auth.register.name_label')}</dt>
          <dd data-testid="operator-name">{user.name || '—'}</dd>
          <dt>{t('shell.overview.email')}</dt>
          <dd data-testid="operator-email">{user.email}</dd>
          {user.created_at && (
            <>
              <dt>{t('shell.overview.member_since')}</dt>
              <dd>{formatDate(user.created_at, i18n.language)}</dd>
            </>
          )}
        </dl>
      </section>
      <section className="card">
        <h2>
          <Building2 size={16} /> {t('shell.overview.organization')}
        </h2>
        {organization ? (
          <dl className="facts">
            <dt>{t('auth.register.org_name_label')}</dt>
            <dd data-testid="organization-name">{organization.name}</dd>
            <dt>{t('shell.overview.join_code')}</dt>
            <dd className="join-code" data-testid="organization-code">
              {displayJoinCode(organization.join_code)}
            </dd>
          </dl>
        ) : (
          <p className="form-notice">{t('shell.overview.no_organization')}</p>
        )}
      </section>
      <LanguageSelect compact />
      <div>
        <button type="button" className="btn" onClick={() => setConfirming(true)}>
          <LogOut size={16} /> {t('shell.overview.sign_out')}
        </button>
      </div>
      <ConfirmDialog
        open={confirming}
        title={t('shell.overview.sign_out_confirm_title')}
        description={t(isOffline ? 'shell.overview.sign_out_offline_description' : 'shell.overview.sign_out_confirm_description')}
        confirmLabel={t('shell.overview.sign_out')}
        cancelLabel={t('shell.overview.cancel')}
        loading={signingOut}
        onConfirm={() => void signOut()}
        onCancel={() => setConfirming(false)}
      />
    </div>
  );
}
