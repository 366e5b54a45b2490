// Application data beside the account service's own tables: organizations,
// memberships, registered machines, games with their versions and archives,
// software files, and signed launcher releases.

import { createHash, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto';
import { newJoinCode } from './joincode.js';

const SCHEMA = `
CREATE TABLE IF NOT EXISTS organization (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  join_code TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS member (
  id TEXT PRIMARY KEY,
  organization_id TEXT NOT NULL REFERENCES organization(id) ON DELETE CASCADE,
  user_id TEXT NOT NULL UNIQUE REFERENCES "user"(id) ON DELETE CASCADE,
  role TEXT NOT NULL,
  created_at TEXT NOT NULL,
  seq INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS machine (
  machine_id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES "user"(id) ON DELETE CASCADE,
  label TEXT NOT NULL,
  token_hash TEXT NOT NULL,
  created_at TEXT NOT NULL,
  last_sign_in_at TEXT
);
CREATE TABLE IF NOT EXISTS game (
  id TEXT PRIMARY KEY,
  organization_id TEXT REFERENCES organization(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  current_version TEXT NOT NULL,
  is_published INTEGER NOT NULL DEFAULT 1,
  cover_svg TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS game_version (
  game_id TEXT NOT NULL REFERENCES game(id) ON DELETE CASCADE,
  version TEXT NOT NULL,
  launch_exe TEXT NOT NULL,
  archive BLOB NOT NULL,
  serve_html INTEGER NOT NULL DEFAULT 0,
  notes TEXT,
  seq INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (game_id, version)
);
CREATE TABLE IF NOT EXISTS software_file (
  name TEXT PRIMARY KEY,
  content_type TEXT NOT NULL,
  content BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS launcher_release (
  version TEXT PRIMARY KEY,
  notes TEXT NOT NULL,
  date TEXT NOT NULL,
  file_name TEXT NOT NULL UNIQUE,
  package BLOB NOT NULL,
  signature TEXT NOT NULL,
  seq INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
`;

/** @typedef {{ id: string, name: string, join_code: string, created_at: string }} Organization */
/** @typedef {{ id: string, organization_id: string, user_id: string, role: string }} Membership */
/** @typedef {{ id: string, name: string, current_version: string, is_published: number, created_at: string }} Game */
/** @typedef {Game & { cover_svg: string }} GameWithCover */
/** @typedef {{ game_id: string, version: string, launch_exe: string, serve_html: number, notes: string | null }} GameVersion */
/** @typedef {{ name: string, content_type: string, content: Buffer<ArrayBuffer> }} SoftwareFile */
/** @typedef {{ version: string, notes: string, date: string, file_name: string, signature: string }} LauncherRelease */
/** @typedef {{ n: number }} Next */

// better-sqlite3 knows nothing of the columns: each query states the shape of its rows.

const now = () => new Date().toISOString();
const sha256 = (/** @type {string} */ text) => createHash('sha256').update(text).digest();

export class Store {
  /** @param {import('better-sqlite3').Database} db */
  constructor(db) {
    this.db = db;
    db.pragma('foreign_keys = ON');
    db.exec(SCHEMA);
    // Databases made before versions had release notes gain the column.
    const columns = /** @type {{ name: string }[]} */ (db.prepare('PRAGMA table_info(game_version)').all());
    if (!columns.some((c) => c.name === 'notes')) db.exec('ALTER TABLE game_version ADD COLUMN notes TEXT');
  }

  // --- organizations and members ---

  /** @param {string} id @returns {Organization | undefined} */
  organization(id) {
    return /** @type {Organization | undefined} */ (this.db.prepare('SELECT id, name, join_code, created_at FROM organization WHERE id = ?').get(id));
  }

  /** @param {string} code @returns {Organization | undefined} */
  organizationByJoinCode(code) {
    return /** @type {Organization | undefined} */ (this.db.prepare('SELECT id, name, join_code, created_at FROM organization WHERE join_code = ?').get(code));
  }

  /** @param {string} name @returns {Organization} */
  createOrganization(name) {
    const org = { id: randomUUID(), name, join_code: this.#freeJoinCode(), created_at: now() };
    this.db.prepare('INSERT INTO organization (id, name, join_code, created_at) VALUES (@id, @name, @join_code, @created_at)').run(org);
    return org;
  }

  /** @param {string} id @param {string} name */
  renameOrganization(id, name) {
    this.db.prepare('UPDATE organization SET name = ? WHERE id = ?').run(name, id);
    return /** @type {Organization} */ (this.organization(id));
  }

  /** @param {string} id */
  regenerateJoinCode(id) {
    this.db.prepare('UPDATE organization SET join_code = ? WHERE id = ?').run(this.#freeJoinCode(), id);
    return /** @type {Organization} */ (this.organization(id));
  }

  #freeJoinCode() {
    const taken = this.db.prepare('SELECT 1 FROM organization WHERE join_code = ?');
    for (;;) {
      const code = newJoinCode();
      if (!taken.get(code)) return code;
    }
  }

  /** @param {string} userId @returns {Membership | undefined} */
  membershipOf(userId) {
    return /** @type {Membership | undefined} */ (this.db.prepare('SELECT id, organization_id, user_id, role FROM member WHERE user_id = ?').get(userId));
  }

  /** @param {string} memberId @returns {Membership | undefined} */
  member(memberId) {
    return /** @type {Membership | undefined} */ (this.db.prepare('SELECT id, organization_id, user_id, role FROM member WHERE id = ?').get(memberId));
  }

  /** @param {string} orgId @param {string} userId @param {string} role */
  addMember(orgId, userId, role) {
    const seq = /** @type {Next} */ (this.db.prepare('SELECT COALESCE(MAX(seq), 0) + 1 AS n FROM member').get()).n;
    this.db.prepare('INSERT INTO member (id, organization_id, user_id, role, created_at, seq) VALUES (?, ?, ?, ?, ?, ?)')
      .run(randomUUID(), orgId, userId, role, now(), seq);
  }

  /**
   * Members with their account's name, e-mail and picture, owner first, then in joining order.
   * @param {string} orgId
   */
  members(orgId) {
    return /** @type {{ id: string, user_id: string, name: string, email: string, image: string | null, role: string }[]} */ (
      this.db.prepare(`
        SELECT m.id, m.user_id, u.name, u.email, u.image, m.role
        FROM member m JOIN "user" u ON u.id = m.user_id
        WHERE m.organization_id = ?
        ORDER BY (m.role = 'owner') DESC, m.seq`).all(orgId));
  }

  /** @param {string} memberId @param {string} role */
  setRole(memberId, role) {
    this.db.prepare('UPDATE member SET role = ? WHERE id = ?').run(role, memberId);
  }

  /** @param {string} memberId */
  removeMember(memberId) {
    this.db.prepare('DELETE FROM member WHERE id = ?').run(memberId);
  }

  /**
   * Moves a user to another organization as a plain member. An owner who
   * leaves members behind hands ownership to the longest-standing admin, or
   * else to the longest-standing member.
   * @param {Membership} from @param {string} toOrgId
   */
  switchOrganization(from, toOrgId) {
    this.db.transaction(() => {
      this.removeMember(from.id);
      if (from.role === 'owner') {
        const hasOwner = this.db.prepare("SELECT 1 FROM member WHERE organization_id = ? AND role = 'owner'").get(from.organization_id);
        const heir = /** @type {{ id: string } | undefined} */ (this.db.prepare(`
          SELECT id FROM member WHERE organization_id = ?
          ORDER BY (role = 'admin') DESC, seq LIMIT 1`).get(from.organization_id));
        if (!hasOwner && heir) this.setRole(heir.id, 'owner');
      }
      this.addMember(toOrgId, from.user_id, 'member');
    })();
  }

  // --- machines ---

  /**
   * Registers (or re-registers) a machine for a user and returns a new
   * secret token. Only its SHA-256 is stored; a new registration of the same
   * machine replaces the previous token.
   * @param {string} userId @param {string} machineId @param {string} label
   */
  registerMachine(userId, machineId, label) {
    const token = randomBytes(32).toString('base64url');
    this.db.prepare(`
      INSERT INTO machine (machine_id, user_id, label, token_hash, created_at) VALUES (?, ?, ?, ?, ?)
      ON CONFLICT (machine_id) DO UPDATE SET user_id = excluded.user_id, label = excluded.label,
        token_hash = excluded.token_hash, created_at = excluded.created_at, last_sign_in_at = NULL`)
      .run(machineId, userId, label, sha256(token).toString('hex'), now());
    return token;
  }

  /**
   * @param {string} machineId @param {string} token
   * @returns {string | null} the user id when the token matches
   */
  verifyMachine(machineId, token) {
    const row = /** @type {{ user_id: string, token_hash: string } | undefined} */ (
      this.db.prepare('SELECT user_id, token_hash FROM machine WHERE machine_id = ?').get(machineId));
    const given = sha256(token);
    const stored = row ? Buffer.from(row.token_hash, 'hex') : Buffer.alloc(given.length);
    const match = timingSafeEqual(given, stored);
    if (!row || !match) return null;
    this.db.prepare('UPDATE machine SET last_sign_in_at = ? WHERE machine_id = ?').run(now(), machineId);
    return row.user_id;
  }

  /** @param {string} userId @param {string} machineId @returns {number} rows removed */
  unregisterMachine(userId, machineId) {
    return this.db.prepare('DELETE FROM machine WHERE machine_id = ? AND user_id = ?').run(machineId, userId).changes;
  }

  // --- games ---

  /**
   * Published games visible to an organization: its own and the shared catalogue.
   * @param {string | null} orgId
   */
  games(orgId) {
    return /** @type {Game[]} */ (this.db.prepare(`
      SELECT id, name, current_version, is_published, created_at FROM game
      WHERE is_published = 1 AND (organization_id IS NULL OR organization_id = ?)
      ORDER BY created_at, rowid`).all(orgId));
  }

  /** @param {string} id @param {string | null} orgId */
  visibleGame(id, orgId) {
    return /** @type {Game | undefined} */ (this.db.prepare(`
      SELECT id, name, current_version, is_published, created_at FROM game
      WHERE id = ? AND is_published = 1 AND (organization_id IS NULL OR organization_id = ?)`).get(id, orgId));
  }

  /** @param {string} id */
  game(id) {
    return /** @type {GameWithCover | undefined} */ (
      this.db.prepare('SELECT id, name, current_version, is_published, created_at, cover_svg FROM game WHERE id = ?').get(id));
  }

  /**
   * @param {{ id: string, name: string, organizationId: string | null, coverSvg: string, currentVersion: string }} g
   */
  createGame(g) {
    this.db.prepare(`INSERT INTO game (id, organization_id, name, current_version, cover_svg, created_at)
      VALUES (?, ?, ?, ?, ?, ?)`).run(g.id, g.organizationId, g.name, g.currentVersion, g.coverSvg, now());
  }

  /**
   * @param {{ gameId: string, version: string, launchExe: string, archive: Buffer, makeCurrent: boolean, notes?: string }} v
   */
  addVersion(v) {
    this.db.transaction(() => {
      const seq = /** @type {Next} */ (this.db.prepare('SELECT COALESCE(MAX(seq), 0) + 1 AS n FROM game_version WHERE game_id = ?').get(v.gameId)).n;
      this.db.prepare(`INSERT INTO game_version (game_id, version, launch_exe, archive, notes, seq, created_at)
        VALUES (?, ?, ?, ?, ?, ?, ?)`).run(v.gameId, v.version, v.launchExe, v.archive, v.notes || null, seq, now());
      if (v.makeCurrent) this.db.prepare('UPDATE game SET current_version = ? WHERE id = ?').run(v.version, v.gameId);
    })();
  }

  /** @param {string} gameId @returns {string[]} versions in publication order */
  versions(gameId) {
    return /** @type {string[]} */ (this.db.prepare('SELECT version FROM game_version WHERE game_id = ? ORDER BY seq').pluck().all(gameId));
  }

  /** @param {string} gameId @returns {Record<string, string>} the release notes of the versions that have some */
  versionNotes(gameId) {
    const rows = /** @type {{ version: string, notes: string }[]} */ (
      this.db.prepare('SELECT version, notes FROM game_version WHERE game_id = ? AND notes IS NOT NULL ORDER BY seq').all(gameId));
    return Object.fromEntries(rows.map((r) => [r.version, r.notes]));
  }

  /** @param {string} gameId @param {string} version */
  version(gameId, version) {
    return /** @type {GameVersion | undefined} */ (this.db.prepare('SELECT game_id, version, launch_exe, serve_html, notes FROM game_version WHERE game_id = ? AND version = ?')
      .get(gameId, version));
  }

  /** @param {string} gameId @param {string} version */
  archive(gameId, version) {
    return /** @type {{ archive: Buffer<ArrayBuffer>, serve_html: number } | undefined} */ (
      this.db.prepare('SELECT archive, serve_html FROM game_version WHERE game_id = ? AND version = ?').get(gameId, version));
  }

  /** @param {string} gameId @param {string} version @param {boolean} html */
  setServeHtml(gameId, version, html) {
    return this.db.prepare('UPDATE game_version SET serve_html = ? WHERE game_id = ? AND version = ?')
      .run(html ? 1 : 0, gameId, version).changes;
  }

  // --- software files ---

  /** @param {string} name @param {string} contentType @param {Buffer} content */
  putSoftware(name, contentType, content) {
    this.db.prepare(`INSERT INTO software_file (name, content_type, content) VALUES (?, ?, ?)
      ON CONFLICT (name) DO UPDATE SET content_type = excluded.content_type, content = excluded.content`)
      .run(name, contentType, content);
  }

  /** @param {string} name */
  software(name) {
    return /** @type {SoftwareFile | undefined} */ (this.db.prepare('SELECT name, content_type, content FROM software_file WHERE name = ?').get(name));
  }

  // --- launcher releases ---

  /**
   * @param {{ version: string, notes: string, date: string, fileName: string, package: Buffer, signature: string }} r
   */
  addLauncherRelease(r) {
    const seq = /** @type {Next} */ (this.db.prepare('SELECT COALESCE(MAX(seq), 0) + 1 AS n FROM launcher_release').get()).n;
    this.db.prepare(`INSERT INTO launcher_release (version, notes, date, file_name, package, signature, seq)
      VALUES (?, ?, ?, ?, ?, ?, ?)`).run(r.version, r.notes, r.date, r.fileName, r.package, r.signature, seq);
  }

  /** @param {string} version */
  launcherRelease(version) {
    return /** @type {{ version: string } | undefined} */ (this.db.prepare('SELECT version FROM launcher_release WHERE version = ?').get(version));
  }

  /** The last release published, without its package bytes. */
  latestLauncherRelease() {
    return /** @type {LauncherRelease | undefined} */ (this.db.prepare('SELECT version, notes, date, file_name, signature FROM launcher_release ORDER BY seq DESC LIMIT 1').get());
  }

  /** @param {string} fileName */
  launcherPackage(fileName) {
    return /** @type {Buffer<ArrayBuffer> | undefined} */ (this.db.prepare('SELECT package FROM launcher_release WHERE file_name = ?').pluck().get(fileName));
  }

  // --- meta ---

  /** @param {string} key */
  meta(key) {
    return /** @type {string | undefined} */ (this.db.prepare('SELECT value FROM meta WHERE key = ?').pluck().get(key));
  }

  /** @param {string} key @param {string} value */
  setMeta(key, value) {
    this.db.prepare('INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value').run(key, value);
  }
}
