import { Building2, LibraryBig, Package, Palette, Radar, Settings, type LucideIcon } from 'lucide-react';

/** One link of the navigation rail; pages add theirs here as they are built. */
export interface NavItem {
  path: string;
  icon: LucideIcon;
  /** Translation key of the tooltip. */
  titleKey: string;
  /** Organization sits at the bottom of the rail. */
  placement?: 'top' | 'bottom';
  /** Shown only while Muralix is installed. */
  needsMuralix?: boolean;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { path: '/', icon: LibraryBig, titleKey: 'library.title' },
  { path: '/trackers', icon: Radar, titleKey: 'trackers.title' },
  { path: '/muralix', icon: Palette, titleKey: 'muralix.title', needsMuralix: true },
  { path: '/software', icon: Package, titleKey: 'software.title' },
  { path: '/settings', icon: Settings, titleKey: 'settings.title' },
  { path: '/organization', icon: Building2, titleKey: 'organization.title', placement: 'bottom' },
];
