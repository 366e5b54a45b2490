// Game archives answered the way a real file server answers them: with a strong
// validator, and with the rest of the file for a `Range` whose `If-Range` still names
// it, so that a launcher can resume a download cut on a poor line. For the tests it
// can cut one answer at half the file, and it keeps a log of the bytes each answer sent.

import { createHash } from 'node:crypto';

/** Bytes handed to the connection at a time, when no pace is set. */
const SLICE = 64 * 1024;
/** Answers kept in the log; the oldest go first. */
const LOG_LIMIT = 1000;
/** How long a cut waits for the bytes before it to leave, in 5 ms steps. */
const FLUSH_STEPS = 400;

/** The validator of an archive: its content, so that a changed archive has another. @param {Uint8Array} bytes */
export const etagOf = (bytes) => `"${createHash('sha256').update(bytes).digest('hex').slice(0, 32)}"`;

/**
 * The part of a `length`-byte file that a request asks for. One range of bytes is
 * honoured (`N-`, `N-M`, `-K`); anything else, or an `If-Range` that does not name this
 * file's validator, gets the whole file (null). 'unsatisfiable' for a start past the end.
 * @param {string | undefined} range @param {string | undefined} ifRange
 * @param {string} etag @param {number} length
 * @returns {{ start: number, end: number } | null | 'unsatisfiable'}
 */
export function requestedRange(range, ifRange, etag, length) {
  if (!range) return null;
  if (ifRange !== undefined && ifRange.trim() !== etag) return null;
  const m = /^\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*$/i.exec(range);
  if (!m || (m[1] === '' && m[2] === '')) return null;
  if (m[1] === '') {
    const suffix = Number(m[2]);
    if (suffix === 0) return 'unsatisfiable';
    return { start: Math.max(0, length - suffix), end: length - 1 };
  }
  const start = Number(m[1]);
  const end = m[2] === '' ? length - 1 : Math.min(Number(m[2]), length - 1);
  if (start >= length) return 'unsatisfiable';
  if (end < start) return null;
  return { start, end };
}

/**
 * @typedef {object} SentRecord what one answer sent of an archive
 * @property {string} file the archive's key
 * @property {number} status
 * @property {string} range first-last byte of the file (inclusive) handed to the connection, or "none"
 * @property {boolean} cut whether the answer was cut on purpose
 */

/**
 * The downloads' shared state: the armed cuts and the log.
 */
export class ArchiveDownloads {
  constructor() {
    /** @type {Set<string>} */
    this.cuts = new Set();
    /** @type {Set<string>} */
    this.damaged = new Set();
    /** @type {SentRecord[]} */
    this.log = [];
  }

  /** The next answer for `key` stops at half the file. @param {string} key */
  cutOnce(key) { this.cuts.add(key); }

  /**
   * The archive as served: a damaged one has a byte of its first entry's data changed,
   * so that it still reads as a ZIP, with its directory, but fails its entry's CRC.
   * @param {string} key @param {Uint8Array} archive
   */
  bytesOf(key, archive) {
    if (!this.damaged.has(key)) return archive;
    const copy = Buffer.from(archive);
    const nameLength = copy.readUInt16LE(26);
    const extraLength = copy.readUInt16LE(28);
    copy[30 + nameLength + extraLength] ^= 0xff;
    return copy;
  }

  /** @param {SentRecord} record */
  record(record) {
    this.log.push(record);
    if (this.log.length > LOG_LIMIT) this.log.shift();
  }

  /**
   * The answer for an archive.
   * @param {{ key: string, bytes: Uint8Array, headers: Record<string, string>,
   *   range: string | undefined, ifRange: string | undefined,
   *   pace: { chunkBytes: number, intervalMs: number } | undefined,
   *   connection: import('node:http').ServerResponse | undefined }} o
   * @returns {Response}
   */
  answer(o) {
    const length = o.bytes.length;
    const etag = etagOf(o.bytes);
    const part = requestedRange(o.range, o.ifRange, etag, length);
    const common = { ...o.headers, ETag: etag, 'Accept-Ranges': 'bytes' };
    if (part === 'unsatisfiable') {
      this.record({ file: o.key, status: 416, range: 'none', cut: false });
      return new Response(null, { status: 416, headers: { ...common, 'Content-Range': `bytes */${length}` } });
    }
    const start = part?.start ?? 0;
    const end = part?.end ?? length - 1;
    const status = part ? 206 : 200;
    /** @type {Record<string, string>} */
    const headers = { ...common, 'Content-Length': String(end - start + 1) };
    if (part) headers['Content-Range'] = `bytes ${start}-${end}/${length}`;
    const cutAt = this.cuts.delete(o.key) ? Math.floor(length / 2) : null;
    let recorded = false;
    const record = (/** @type {number} */ next, /** @type {boolean} */ cut) => {
      if (recorded) return;
      recorded = true;
      this.record({ file: o.key, status, range: next > start ? `${start}-${next - 1}` : 'none', cut });
    };
    return new Response(this.body(o, start, end + 1, cutAt, record), { status, headers });
  }

  /**
   * The bytes [start, stop) in slices; with a cut inside them, the slices end there and
   * the connection is closed once they have left.
   * @param {{ bytes: Uint8Array, pace: { chunkBytes: number, intervalMs: number } | undefined,
   *   connection: import('node:http').ServerResponse | undefined }} o
   * @param {number} start @param {number} stop @param {number | null} cutAt
   * @param {(next: number, cut: boolean) => void} record
   */
  body(o, start, stop, cutAt, record) {
    const slice = o.pace?.chunkBytes || SLICE;
    const interval = o.pace?.intervalMs ?? 0;
    const end = cutAt !== null && cutAt > start && cutAt < stop ? cutAt : stop;
    const cutting = end < stop;
    let next = start;
    /** @type {ReturnType<typeof setTimeout> | undefined} */
    let timer;
    return new ReadableStream({
      pull(controller) {
        if (next >= end) {
          record(next, cutting);
          if (!cutting) {
            controller.close();
            return undefined;
          }
          return cut(o.connection);
        }
        return new Promise((resolve) => {
          timer = setTimeout(() => {
            const upTo = Math.min(next + slice, end);
            controller.enqueue(o.bytes.subarray(next, upTo));
            next = upTo;
            resolve(undefined);
          }, next === start ? 0 : interval);
        });
      },
      cancel() {
        clearTimeout(timer);
        record(next, false);
      },
    });
  }
}

/**
 * Closes the connection once the bytes written to it have left, so that the client
 * gets exactly the part before the cut and then sees the connection end.
 * @param {import('node:http').ServerResponse | undefined} connection
 */
async function cut(connection) {
  const socket = connection?.socket;
  if (!connection || !socket) return;
  const pending = () => connection.writableLength + socket.writableLength > 0;
  for (let i = 0; i < FLUSH_STEPS && (i < 4 || pending()); i++) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  socket.destroy();
}
