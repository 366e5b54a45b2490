// Starts the server on 127.0.0.1: binds first (so that port 0 resolves to a
// real port), then builds the account service with the final base address.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { createAdaptorServer } from '@hono/node-server';
import Database from 'better-sqlite3';
import { ArchiveDownloads } from './archive_download.js';
import { createApp } from './app.js';
import { createAuth } from './auth.js';
import { LinkSigner } from './links.js';
import { seedDemo } from './seed.js';
import { Store } from './store.js';
import { updatePublicKey } from './updates.js';
import { vendorFiles } from './vendor.js';

export const HOST = '127.0.0.1';

/**
 * @param {import('./config.js').Config} config
 * @param {{ log?: (line: string) => void }} [io] where password-reset mails go (standard output by default)
 */
export async function startServer(config, io = {}) {
  const log = io.log ?? ((line) => console.log(line));
  const tempDir = config.db ? null : mkdtempSync(join(tmpdir(), 'quorix-dev-server-'));
  const dbFile = config.db ?? join(/** @type {string} */ (tempDir), 'dev.sqlite');

  // The node request and response travel with the request, so that a route can reach
  // its connection (a test's cut of a download).
  /** @type {(req: Request, env: unknown) => Response | Promise<Response>} */
  let handle = () => new Response('starting', { status: 503 });
  const server = createAdaptorServer({ fetch: (req, env) => handle(req, env), hostname: HOST });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(config.port, HOST, () => resolve(undefined));
  });
  const address = /** @type {import('node:net').AddressInfo} */ (server.address());
  const url = `http://${HOST}:${address.port}`;
  const publicOrigin = config.publicOrigin ?? url;

  const database = new Database(dbFile);
  database.pragma('journal_mode = WAL');
  /** @type {import('./app.js').Services['outbox']} */
  const outbox = [];
  /** @type {Store | undefined} */
  let store;
  const auth = await createAuth({
    database,
    baseURL: publicOrigin,
    secret: config.secret ?? randomBytes(32).toString('base64url'),
    trustedOrigins: config.uiOrigins,
    cookieSameSite: config.cookieSameSite,
    sendResetMail: ({ email, url: link }) => {
      outbox.push({ email, url: link, sent_at: new Date().toISOString() });
      log(`[dev-server] password reset mail to ${email}: ${link}`);
    },
    verifyMachine: (machineId, token) => store?.verifyMachine(machineId, token) ?? null,
    joinCodeExists: (code) => !!store?.organizationByJoinCode(code),
  });
  // The application tables reference the account service's user table, so
  // they are created after its migrations.
  store = new Store(database);

  const app = createApp({
    auth,
    store,
    links: new LinkSigner(publicOrigin, config.linkTtlSeconds),
    publicOrigin,
    allowedOrigins: config.uiOrigins,
    testHooks: config.testHooks,
    outbox,
    downloadPace: new Map(),
    downloads: new ArchiveDownloads(),
    vendor: vendorFiles(),
  });
  handle = (req, env) => app.fetch(req, env);

  const demo = config.seed ? await seedDemo({ auth, store, password: config.demoPassword, gameCount: config.seedGames, largeGames: config.largeGames }) : null;

  let closed = false;
  return {
    url,
    port: address.port,
    publicOrigin,
    dbFile,
    demo,
    updaterPublicKey: updatePublicKey(store),
    store,
    auth,
    async close() {
      if (closed) return;
      closed = true;
      if ('closeAllConnections' in server) server.closeAllConnections();
      await new Promise((resolve) => server.close(() => resolve(undefined)));
      database.close();
      if (tempDir) rmSync(tempDir, { recursive: true, force: true });
    },
  };
}
