// Command-line and environment configuration. Every option has an
// environment twin so that scripts and CI can set it either way.

export const DEFAULT_DEMO_PASSWORD = 'quorix-demo';

export const USAGE = `Usage: node src/main.js [options]

  --port N               port on 127.0.0.1 (env PORT; 0 or absent: a free port)
  --db FILE              SQLite database file (env DEV_SERVER_DB; absent: a fresh temporary file)
  --ui-origin ORIGIN     origin allowed to call with cookies; repeatable or comma list
                         (env UI_ORIGINS), e.g. http://127.0.0.1:5173 or app://localhost
  --public-origin URL    base address written into download links (env PUBLIC_ORIGIN;
                         default: the bound address)
  --seed                 create the demo organization, accounts and games (env SEED=1)
  --seed-only            seed the --db file, print the demo accounts and exit
  --seed-games N         with --seed: fill the shared catalogue up to N games with generated
                         ones (env SEED_GAMES; default: the demo games only); for tests of a
                         large library
  --large-games          with --seed: add a few large games, made on first request and sent
                         at 4 MiB/s, to watch downloads and the queue (the demo of scripts/run)
  --demo-password TEXT   password of the demo accounts (env DEMO_PASSWORD; default "${DEFAULT_DEMO_PASSWORD}")
  --test-hooks           enable the /dev/... routes used by end-to-end tests (env TEST_HOOKS=1)
  --secret TEXT          session-signing secret (env BETTER_AUTH_SECRET; default: random per run)
  --cookie-same-site V   lax (default) or none (none also marks cookies Secure)
  --link-ttl SECONDS     lifetime of signed download links (default 3600)
  --help                 print this text
`;

/**
 * @typedef {object} Config
 * @property {number} port
 * @property {string | null} db
 * @property {string[]} uiOrigins
 * @property {string | null} publicOrigin
 * @property {boolean} seed
 * @property {boolean} seedOnly
 * @property {number} seedGames
 * @property {boolean} largeGames
 * @property {string} demoPassword
 * @property {boolean} testHooks
 * @property {string | null} secret
 * @property {'lax' | 'none'} cookieSameSite
 * @property {number} linkTtlSeconds
 * @property {boolean} help
 */

const MAX_SEED_GAMES = 1000;

const FLAGS = new Set(['seed', 'seed-only', 'large-games', 'test-hooks', 'help']);
const VALUED = new Set([
  'port', 'db', 'seed-games', 'ui-origin', 'public-origin', 'demo-password', 'secret', 'cookie-same-site', 'link-ttl',
]);

/** @param {string} value */
function splitOrigins(value) {
  return value.split(',').map((s) => s.trim().replace(/\/+$/, '')).filter(Boolean);
}

/** @param {string | undefined} v */
function truthy(v) {
  return v !== undefined && v !== '' && v !== '0' && v.toLowerCase() !== 'false';
}

/**
 * @param {string[]} argv arguments after the script name
 * @param {Record<string, string | undefined>} env
 * @returns {Config}
 */
export function parseConfig(argv, env = {}) {
  /** @type {Map<string, string[]>} */
  const given = new Map();
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (!arg.startsWith('--')) throw new Error(`unexpected argument: ${arg}`);
    let [name, value] = arg.slice(2).split(/=(.*)/s, 2);
    if (FLAGS.has(name)) {
      if (value !== undefined) throw new Error(`--${name} takes no value`);
      value = 'true';
    } else if (VALUED.has(name)) {
      if (value === undefined) {
        value = argv[++i];
        if (value === undefined) throw new Error(`--${name} needs a value`);
      }
    } else {
      throw new Error(`unknown option: --${name}`);
    }
    given.set(name, [...(given.get(name) ?? []), value]);
  }
  const last = (/** @type {string} */ name) => given.get(name)?.at(-1);

  const portText = last('port') ?? env.PORT ?? '0';
  const port = Number(portText);
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`invalid port: ${portText}`);

  const ttlText = last('link-ttl') ?? '3600';
  const linkTtlSeconds = Number(ttlText);
  if (!Number.isInteger(linkTtlSeconds) || linkTtlSeconds <= 0) throw new Error(`invalid --link-ttl: ${ttlText}`);

  const seedGamesText = last('seed-games') ?? env.SEED_GAMES ?? '0';
  const seedGames = Number(seedGamesText);
  if (!Number.isInteger(seedGames) || seedGames < 0 || seedGames > MAX_SEED_GAMES) throw new Error(`invalid --seed-games: ${seedGamesText}`);

  const sameSite = (last('cookie-same-site') ?? 'lax').toLowerCase();
  if (sameSite !== 'lax' && sameSite !== 'none') throw new Error(`invalid --cookie-same-site: ${sameSite}`);

  const uiOrigins = [
    ...splitOrigins(env.UI_ORIGINS ?? ''),
    ...(given.get('ui-origin') ?? []).flatMap(splitOrigins),
  ];

  const publicOrigin = last('public-origin') ?? env.PUBLIC_ORIGIN ?? null;
  const seedOnly = given.has('seed-only');
  const db = last('db') ?? env.DEV_SERVER_DB ?? null;
  if (seedOnly && !db) throw new Error('--seed-only needs --db (a temporary database would be lost)');
  return {
    port,
    db,
    uiOrigins: [...new Set(uiOrigins)],
    publicOrigin: publicOrigin ? publicOrigin.replace(/\/+$/, '') : null,
    seed: seedOnly || given.has('seed') || truthy(env.SEED),
    seedOnly,
    seedGames,
    largeGames: given.has('large-games'),
    demoPassword: last('demo-password') ?? env.DEMO_PASSWORD ?? DEFAULT_DEMO_PASSWORD,
    testHooks: given.has('test-hooks') || truthy(env.TEST_HOOKS),
    secret: last('secret') ?? env.BETTER_AUTH_SECRET ?? null,
    cookieSameSite: /** @type {'lax' | 'none'} */ (sameSite),
    linkTtlSeconds,
    help: given.has('help'),
  };
}
