import { LibraryBig, type LucideIcon } from 'lucide-react';

/** One link of the navigation rail; pages add theirs here as they are built. */
export interface NavItem {
  path: string;
  icon: LucideIcon;
  /** Translation key of the tooltip. */
  titleKey: string;
  /** Organization sits at the bottom of the rail. */
  placement?: 'top' | 'bottom';
}

export const NAV_ITEMS: readonly NavItem[] = [{ path: '/', icon: LibraryBig, titleKey: 'library.title' }];
