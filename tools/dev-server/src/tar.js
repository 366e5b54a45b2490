// Gzipped ustar writer: enough for the launcher's update packages (folders and
// regular files with their Unix permissions).

import { gzipSync } from 'node:zlib';

const BLOCK = 512;

/**
 * @param {Buffer} header @param {number} offset @param {number} width @param {number} value
 * Octal, zero-padded, NUL-terminated.
 */
function octal(header, offset, width, value) {
  header.write(value.toString(8).padStart(width - 1, '0') + '\0', offset, width, 'ascii');
}

/**
 * @param {string} name @param {number} mode @param {number} size @param {'0' | '5'} type @param {number} mtime
 */
function headerBlock(name, mode, size, type, mtime) {
  const bytes = Buffer.from(name, 'utf8');
  if (bytes.length > 100) throw new Error(`tar entry name too long: ${name}`);
  const h = Buffer.alloc(BLOCK);
  bytes.copy(h, 0);
  octal(h, 100, 8, mode);
  octal(h, 108, 8, 0);
  octal(h, 116, 8, 0);
  octal(h, 124, 12, size);
  octal(h, 136, 12, mtime);
  h.fill(' ', 148, 156);
  h.write(type, 156, 1, 'ascii');
  h.write('ustar\0' + '00', 257, 8, 'ascii');
  let sum = 0;
  for (const b of h) sum += b;
  h.write(sum.toString(8).padStart(6, '0') + '\0 ', 148, 8, 'ascii');
  return h;
}

/**
 * @typedef {{ name: string, data?: string | Uint8Array, mode?: number }} TarEntry
 * A name ending in "/" is a folder (mode 0o755); others are files (0o644 unless `mode`).
 */

/**
 * @param {TarEntry[]} entries
 * @param {Date} [mtime]
 * @returns {Buffer} the .tar.gz bytes
 */
export function makeTarGz(entries, mtime = new Date()) {
  const seconds = Math.floor(mtime.getTime() / 1000);
  const parts = [];
  for (const e of entries) {
    if (e.name.endsWith('/')) {
      parts.push(headerBlock(e.name, e.mode ?? 0o755, 0, '5', seconds));
      continue;
    }
    const data = typeof e.data === 'string' ? Buffer.from(e.data, 'utf8') : Buffer.from(e.data ?? []);
    parts.push(headerBlock(e.name, e.mode ?? 0o644, data.length, '0', seconds), data);
    const pad = (BLOCK - (data.length % BLOCK)) % BLOCK;
    if (pad) parts.push(Buffer.alloc(pad));
  }
  parts.push(Buffer.alloc(2 * BLOCK));
  return gzipSync(Buffer.concat(parts));
}
