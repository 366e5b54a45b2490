import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32, makeZip } from '../src/zip.js';
import { readZip } from './helpers.js';


test('crc32 matches the standard check values', () => {
  for (const [input, expected] of /** @type {[string, number][]} */ ([['', 0], ['123456789', 0xcbf43926], ['The quick brown fox jumps over the lazy dog', 0x414fa339]])) {
    assert.equal(crc32(Buffer.from(input)), expected, input);
  }
});

const ENTRIES = [
  { name: 'bin/run.sh', data: '#!/bin/sh\necho hi\n', mode: 0o755 },
  { name: 'données/éte.txt', data: 'unicode name\n' },
  { name: 'empty.bin', data: new Uint8Array(0) },
  { name: 'blob.bin', data: Uint8Array.from({ length: 70000 }, (_, i) => (i * 31) & 0xff) },
];

test('archives list their entries with sizes, CRCs and Unix modes', () => {
  const entries = readZip(makeZip(ENTRIES));
  assert.deepEqual(entries.map((e) => e.name), ENTRIES.map((e) => e.name));
  for (const [i, e] of entries.entries()) {
    const data = Buffer.from(ENTRIES[i].data);
    assert.equal(e.method, 0, 'stored');
    assert.equal(e.size, data.length);
    assert.equal(e.crc, crc32(data));
    assert.ok(e.data.equals(data), `${e.name} bytes`);
    assert.equal(e.mode & 0o777, ENTRIES[i].mode ?? 0o644);
    assert.equal(e.mode & 0o170000, 0o100000, 'regular file');
  }
});

test('bsdtar extracts the archives byte for byte and keeps the exec bit', () => {
  const dir = mkdtempSync(join(tmpdir(), 'zip-test-'));
  try {
    writeFileSync(join(dir, 'a.zip'), makeZip(ENTRIES));
    execFileSync('bsdtar', ['-xf', 'a.zip'], { cwd: dir });
    for (const e of ENTRIES) {
      assert.ok(readFileSync(join(dir, e.name)).equals(Buffer.from(e.data)), e.name);
      assert.equal(statSync(join(dir, e.name)).mode & 0o777, e.mode ?? 0o644, e.name);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
