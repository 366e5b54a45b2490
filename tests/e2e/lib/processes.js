// Child processes of the end-to-end run: start, wait for the ready line, stop.

import { spawn } from 'node:child_process';
import net from 'node:net';
import readline from 'node:readline';

/** A port that was free a moment ago on 127.0.0.1. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {net.AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

/**
 * Starts a program and resolves with the JSON of its first stdout line that begins
 * with `marker`. Its output is kept for the failure message.
 * @param {string} command
 * @param {string[]} args
 * @param {{ cwd?: string, env?: NodeJS.ProcessEnv, marker: string, timeoutMs?: number }} o
 */
export function startWithReadyLine(command, args, { cwd, env, marker, timeoutMs = 60_000 }) {
  const child = spawn(command, args, { cwd, env, stdio: ['ignore', 'pipe', 'pipe'] });
  const log = [];
  const keep = (line) => {
    log.push(line);
    if (log.length > 200) log.shift();
  };
  readline.createInterface({ input: child.stderr }).on('line', keep);
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  const ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${command}: no ${marker} line within ${timeoutMs} ms\n${log.join('\n')}`)), timeoutMs);
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      keep(line);
      if (line.startsWith(`${marker} `)) {
        clearTimeout(timer);
        try {
          resolve(JSON.parse(line.slice(marker.length + 1)));
        } catch (e) {
          reject(e);
        }
      }
    });
    child.once('error', (e) => {
      clearTimeout(timer);
      reject(e);
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`${command} exited (${code ?? signal}) before ${marker}\n${log.join('\n')}`));
    });
  });

  return {
    child,
    ready,
    log,
    /** Ends the process and waits until it is gone. */
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}
