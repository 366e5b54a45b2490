// Shared by the test files: an in-process server on a free port, a small
// HTTP client with a cookie jar, and a ZIP central-directory reader.

import { parseConfig } from '../src/config.js';
import { startServer } from '../src/server.js';

export const UI_ORIGIN = 'http://127.0.0.1:5999';

/** @param {string[]} [args] extra command-line options */
export async function startTestServer(args = []) {
  const mails = /** @type {string[]} */ ([]);
  const server = await startServer(parseConfig(['--port', '0', '--ui-origin', UI_ORIGIN, ...args]), {
    log: (line) => mails.push(line),
  });
  return { ...server, mails };
}

let counter = 0;
/** A unique e-mail address per call. */
export const freshEmail = (tag = 'user') => `${tag}-${process.pid}-${++counter}@example.test`;

/** @typedef {Record<string, any>} Row A JSON object of an answer, as the tests read it. */

export class Client {
  /** @param {string} base */
  constructor(base) {
    this.base = base;
    /** @type {Map<string, string>} */
    this.cookies = new Map();
  }

  /**
   * @param {string} method @param {string} path
   * @param {{ body?: unknown, raw?: string, headers?: Record<string, string> }} [o]
   */
  async request(method, path, o = {}) {
    const headers = { ...o.headers };
    if (this.cookies.size) headers.cookie = [...this.cookies].map(([k, v]) => `${k}=${v}`).join('; ');
    let body;
    if (o.body !== undefined) {
      body = JSON.stringify(o.body);
      headers['content-type'] ??= 'application/json';
    } else if (o.raw !== undefined) {
      body = o.raw;
    }
    const res = await fetch(new URL(path, this.base), { method, headers, body, redirect: 'manual' });
    for (const line of res.headers.getSetCookie()) {
      const [pair, ...attrs] = line.split(';');
      const eq = pair.indexOf('=');
      const name = pair.slice(0, eq).trim();
      const expired = attrs.some((a) => /^\s*max-age=0\s*$/i.test(a));
      if (expired) this.cookies.delete(name);
      else this.cookies.set(name, pair.slice(eq + 1).trim());
    }
    const text = await res.text();
    let json;
    try { json = JSON.parse(text); } catch { json = undefined; }
    return { status: res.status, headers: res.headers, text, json };
  }

  get(/** @type {string} */ p, o = {}) { return this.request('GET', p, o); }
  post(/** @type {string} */ p, /** @type {unknown} */ body, o = {}) { return this.request('POST', p, { ...o, body }); }
  put(/** @type {string} */ p, /** @type {unknown} */ body, o = {}) { return this.request('PUT', p, { ...o, body }); }
  patch(/** @type {string} */ p, /** @type {unknown} */ body, o = {}) { return this.request('PATCH', p, { ...o, body }); }
  delete(/** @type {string} */ p, /** @type {unknown} */ body = undefined, o = {}) { return this.request('DELETE', p, { ...o, body }); }

  /** Envelope data of a call that must succeed. */
  async data(/** @type {Promise<{ status: number, json: any, text: string }>} */ call) {
    const res = await call;
    if (res.json?.success !== true || !('data' in res.json)) {
      throw new Error(`expected success, got ${res.status} ${res.text}`);
    }
    return res.json.data;
  }

  /** Signs up (origin of the UI), then sets up the account with `setup`. */
  async register(/** @type {{ name?: string, email?: string, password?: string, setup?: Record<string, string> }} */ o = {}) {
    const email = o.email ?? freshEmail();
    const password = o.password ?? 'correct horse 1';
    const res = await this.post('/api/auth/sign-up/email', { name: o.name ?? 'Test User', email, password },
      { headers: { origin: UI_ORIGIN } });
    if (res.status !== 200) throw new Error(`sign-up failed: ${res.status} ${res.text}`);
    const setup = o.setup ? await this.post('/api/user/setup', o.setup) : null;
    return { email, password, setup };
  }

  async signIn(/** @type {string} */ email, /** @type {string} */ password) {
    const res = await this.post('/api/auth/sign-in/email', { email, password }, { headers: { origin: UI_ORIGIN } });
    if (res.status !== 200) throw new Error(`sign-in failed: ${res.status} ${res.text}`);
  }
}

/**
 * Reads a ZIP archive's central directory and checks every local header
 * against it.
 * @param {Buffer} buf
 * @returns {{ name: string, size: number, crc: number, mode: number, method: number, data: Buffer }[]}
 */
export function readZip(buf) {
  const eocd = buf.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  if (eocd < 0) throw new Error('no end of central directory');
  const count = buf.readUInt16LE(eocd + 10);
  let p = buf.readUInt32LE(eocd + 16);
  const entries = [];
  for (let i = 0; i < count; i++) {
    if (buf.readUInt32LE(p) !== 0x02014b50) throw new Error(`bad central header ${i}`);
    const method = buf.readUInt16LE(p + 10);
    const crc = buf.readUInt32LE(p + 16);
    const size = buf.readUInt32LE(p + 24);
    const nameLen = buf.readUInt16LE(p + 28);
    const extraLen = buf.readUInt16LE(p + 30);
    const commentLen = buf.readUInt16LE(p + 32);
    const mode = buf.readUInt32LE(p + 38) >>> 16;
    const offset = buf.readUInt32LE(p + 42);
    const name = buf.toString('utf8', p + 46, p + 46 + nameLen);
    if (buf.readUInt32LE(offset) !== 0x04034b50) throw new Error(`bad local header for ${name}`);
    const localNameLen = buf.readUInt16LE(offset + 26);
    const localExtraLen = buf.readUInt16LE(offset + 28);
    if (buf.readUInt32LE(offset + 14) !== crc) throw new Error(`crc mismatch between headers for ${name}`);
    const start = offset + 30 + localNameLen + localExtraLen;
    entries.push({ name, size, crc, mode, method, data: buf.subarray(start, start + size) });
    p += 46 + nameLen + extraLen + commentLen;
  }
  return entries;
}
