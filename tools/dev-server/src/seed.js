// The demo organization, its accounts, the shared demo catalogue, and the
// launcher's update key with a first signed release.
// Seeding again keeps what exists and resets the demo passwords to the one
// given, so that the printed password always works.

import { DEFAULT_LAUNCH_EXE, DEMO_GAMES, coverSvg, gameArchive, generatedGames, softwareFiles } from './demo.js';
import { LARGE_DEMO_GAMES } from './large_games.js';
import { SEED_LAUNCHER_VERSION, ensureUpdateKey, hasMinisign, publishRelease } from './updates.js';

export const DEMO_ORGANIZATION = 'Quorix Demo Arcade';
export const DEMO_ACCOUNTS = [
  { email: 'owner@demo.quorix.test', name: 'Demo Owner', role: 'owner' },
  { email: 'admin@demo.quorix.test', name: 'Demo Admin', role: 'admin' },
  { email: 'member@demo.quorix.test', name: 'Demo Member', role: 'member' },
];

/**
 * `gameCount`: when larger than the demo catalogue, generated games fill it up to that many.
 * `largeGames`: adds the large demo games (large_games.js).
 * @param {{ auth: import('./auth.js').Auth, store: import('./store.js').Store, password: string, gameCount?: number, largeGames?: boolean }} o
 */
export async function seedDemo({ auth, store, password, gameCount = 0, largeGames = false }) {
  const ctx = await auth.$context;
  const hash = await ctx.password.hash(password);

  let orgId = store.meta('demo_organization_id');
  let org = orgId ? store.organization(orgId) : undefined;
  if (!org) {
    org = store.createOrganization(DEMO_ORGANIZATION);
    store.setMeta('demo_organization_id', org.id);
  }

  for (const account of DEMO_ACCOUNTS) {
    const existing = await ctx.internalAdapter.findUserByEmail(account.email);
    let userId;
    if (existing) {
      userId = existing.user.id;
      await ctx.internalAdapter.updatePassword(userId, hash);
    } else {
      const { user } = await auth.api.signUpEmail({ body: { name: account.name, email: account.email, password } });
      userId = user.id;
    }
    if (!store.membershipOf(userId)) store.addMember(org.id, userId, account.role);
  }

  for (const g of [...DEMO_GAMES, ...generatedGames(gameCount - DEMO_GAMES.length)]) {
    if (store.game(g.id)) continue;
    store.createGame({ id: g.id, name: g.name, organizationId: null, coverSvg: coverSvg(g.name, g.hue), currentVersion: g.versions.at(-1) ?? '' });
    for (const version of g.versions) {
      store.addVersion({
        gameId: g.id, version, launchExe: DEFAULT_LAUNCH_EXE, makeCurrent: true, notes: g.notes?.[version],
        archive: gameArchive({ id: g.id, name: g.name, version, hue: g.hue }),
      });
    }
  }

  for (const g of largeGames ? LARGE_DEMO_GAMES : []) {
    if (store.game(g.id)) continue;
    store.createGame({ id: g.id, name: g.name, organizationId: null, coverSvg: coverSvg(g.name, g.hue), currentVersion: g.versions.at(-1) ?? '' });
    for (const version of g.versions) {
      // Stored empty: the archive is made on the first request for it (large_games.js).
      store.addVersion({ gameId: g.id, version, launchExe: DEFAULT_LAUNCH_EXE, makeCurrent: true, archive: Buffer.alloc(0) });
    }
  }

  for (const f of softwareFiles()) {
    if (!store.software(f.name)) store.putSoftware(f.name, f.contentType, f.content);
  }

  // The update key needs the minisign tool; without it the server has no
  // launcher release and the READY line's updater_public_key is null.
  if (hasMinisign()) {
    ensureUpdateKey(store);
    if (!store.latestLauncherRelease()) publishRelease(store, { version: SEED_LAUNCHER_VERSION });
  }

  return {
    organization: store.organization(org.id),
    accounts: DEMO_ACCOUNTS.map((a) => ({ email: a.email, password, role: a.role })),
  };
}
