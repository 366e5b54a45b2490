import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import logo from '../assets/logo.svg';
import { LanguageSelect } from './LanguageSelect';
import { TitleBar } from './TitleBar';

/** Frame of the pages reachable without a session: title bar and a centred card. */
export function AuthCard({ subtitle, children, footer }: { subtitle: string; children: ReactNode; footer: ReactNode }) {
  const { t } = useTranslation();
  return (
    <div className="app-frame">
      <TitleBar />
      <main className="auth-screen">
        <div className="auth-card">
          <div className="auth-header">
            <img src={logo} alt="" />
            <h1>{t('shell.product')}</h1>
            <p>{subtitle}</p>
          </div>
          {children}
          <div className="auth-footer">{footer}</div>
          <LanguageSelect compact />
        </div>
      </main>
    </div>
  );
}
