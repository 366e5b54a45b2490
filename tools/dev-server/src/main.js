#!/usr/bin/env node
// Entry point: parses the options, starts the server, prints the demo
// accounts and one machine-readable line that tests and scripts wait for:
//   DEV_SERVER_READY {"url":"http://127.0.0.1:PORT", ...}

import { parseConfig, USAGE } from './config.js';
import { startServer } from './server.js';

let config;
try {
  config = parseConfig(process.argv.slice(2), process.env);
} catch (err) {
  console.error(`[dev-server] ${/** @type {Error} */ (err).message}\n\n${USAGE}`);
  process.exit(2);
}
if (config.help) {
  console.log(USAGE);
  process.exit(0);
}

const server = await startServer(config);

if (server.demo) {
  console.log(`[dev-server] demo organization "${server.demo.organization?.name}", join code ${server.demo.organization?.join_code}`);
  for (const a of server.demo.accounts) {
    console.log(`[dev-server] demo ${a.role}: ${a.email} / password: ${a.password}`);
  }
}

if (server.updaterPublicKey) {
  console.log(`[dev-server] updater public key (QUORIX_UPDATER_PUBKEY): ${server.updaterPublicKey}`);
} else if (config.seed) {
  console.log('[dev-server] minisign not found: no update key and no launcher release');
}

if (config.seedOnly) {
  await server.close();
  process.exit(0);
}

console.log(`DEV_SERVER_READY ${JSON.stringify({
  url: server.url,
  port: server.port,
  public_origin: server.publicOrigin,
  db: server.dbFile,
  ui_origins: config.uiOrigins,
  test_hooks: config.testHooks,
  demo: server.demo,
  updater_public_key: server.updaterPublicKey,
})}`);

for (const signal of /** @type {const} */ (['SIGINT', 'SIGTERM'])) {
  process.once(signal, () => {
    server.close().then(() => process.exit(0));
  });
}
