// A private X display for the tests that need one (the desktop window, the system pointer).

import { spawn } from 'node:child_process';

/** Xvfb on a free display number, 1920x1080: its process and its DISPLAY value. */
export async function startDisplay() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1920x1080x24'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    proc.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    proc.once('exit', () => reject(new Error('Xvfb did not start')));
  });
  return { proc, display: `:${number}` };
}
