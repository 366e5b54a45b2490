import { useTranslation } from 'react-i18next';
import { NavLink } from 'react-router-dom';
import logo from '../assets/logo.svg';
import { GUEST_PAGE } from '../kioskLock/KioskPageGate';
import { useMuralixInstalled } from '../muralix/presence';
import { NAV_ITEMS, type NavItem } from '../navigation';
import { useSessionStore } from '../stores/sessionStore';
import { AccountMenu } from './AccountMenu';

function RailLink({ item }: { item: NavItem }) {
  const { t } = useTranslation();
  const title = t(item.titleKey);
  const Icon = item.icon;
  return (
    <NavLink to={item.path} end={item.path === '/'} title={title} aria-label={title} className={({ isActive }) => `rail-link${isActive ? ' active' : ''}`}>
      <Icon size={20} />
    </NavLink>
  );
}

/** The pages' links; in kiosk mode, the Library's alone. */
export function NavRail() {
  const { t } = useTranslation();
  const muralixInstalled = useMuralixInstalled();
  const kiosk = useSessionStore((s) => s.isKioskMode);
  const shown = NAV_ITEMS.filter((i) => (!i.needsMuralix || muralixInstalled) && (!kiosk || i.path === GUEST_PAGE));
  return (
    <nav className="rail">
      <NavLink to="/" className="rail-logo" title={t('shell.product')} aria-label={t('shell.product')}>
        <img src={logo} alt="" />
      </NavLink>
      {shown.filter((i) => i.placement !== 'bottom').map((item) => (
        <RailLink key={item.path} item={item} />
      ))}
      <div className="rail-spacer" />
      {shown.filter((i) => i.placement === 'bottom').map((item) => (
        <RailLink key={item.path} item={item} />
      ))}
      <AccountMenu />
    </nav>
  );
}
