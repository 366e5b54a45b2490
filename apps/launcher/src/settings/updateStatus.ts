import i18n from 'i18next';
import type { UpdateState } from '../stores/updateStore';
import { TEXTS, UPDATE_STATUS } from './texts';

/** What the update status needs of the update store. */
export type UpdateView = Pick<
  UpdateState,
  'available' | 'version' | 'checking' | 'downloading' | 'progress' | 'error' | 'lastCheckedAt' | 'hasCheckedOnce'
>;

/** The line under "Mises à jour": an error first, then a download, a check, a ready update, the last check. */
export function updateStatusLine(u: UpdateView): string {
  if (u.error) return UPDATE_STATUS.error(u.error);
  if (u.downloading) return UPDATE_STATUS.downloading(u.progress);
  if (u.checking) return UPDATE_STATUS.checking;
  if (u.available) return UPDATE_STATUS.ready(u.version ?? '');
  if (u.lastCheckedAt) {
    return UPDATE_STATUS.lastChecked(u.lastCheckedAt.toLocaleTimeString(i18n.language === 'en' ? 'en-GB' : 'fr-FR', { hour: '2-digit', minute: '2-digit' }));
  }
  return UPDATE_STATUS.idle;
}

/** The badge beside the version: an update on offer, or up to date after a clean check. */
export function versionBadge(u: UpdateView): { text: string; tone: 'available' | 'current' } | null {
  if (u.available) return { text: TEXTS.available(u.version ?? ''), tone: 'available' };
  if (u.hasCheckedOnce && !u.checking && !u.error) return { text: TEXTS.upToDate, tone: 'current' };
  return null;
}
