#!/usr/bin/env node
// Reads the stamps reply_clock wrote for bridge_page/bench.js and prints
// "<p50 µs> <p99 µs> <burst ms>": the round trips of the calls made one at a time (from one
// message to the next, as the UI process sees them), and the burst from its first message
// to its last reply.
//   node bench/bridge_stats.mjs STAMPS WARM_UP SEQUENTIAL BURST
import fs from 'node:fs';

const [file, warmUp, sequential, burst] = [process.argv[2], ...process.argv.slice(3).map(Number)];
const arrivals = [];
const replies = [];
for (const line of fs.readFileSync(file, 'utf8').split('\n').filter(Boolean)) {
  const [kind, ns] = line.split(' ');
  (kind === 'a' ? arrivals : replies).push(Number(ns));
}
if (arrivals.length !== warmUp + sequential + burst || replies.length !== arrivals.length) {
  throw new Error(`${file}: ${arrivals.length} messages and ${replies.length} replies, expected ${warmUp + sequential + burst} of each`);
}
const trips = [];
for (let i = warmUp; i < warmUp + sequential; i++) trips.push(arrivals[i + 1] - arrivals[i]);
trips.sort((a, b) => a - b);
const at = (q) => trips[Math.min(trips.length - 1, Math.floor(q * trips.length))] / 1000;
const burstStart = arrivals[warmUp + sequential];
const burstEnd = Math.max(...replies.slice(warmUp + sequential));
console.log(`${at(0.5).toFixed(1)} ${at(0.99).toFixed(1)} ${((burstEnd - burstStart) / 1e6).toFixed(1)}`);
