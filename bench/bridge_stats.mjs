#!/usr/bin/env node
// Reads the stamps reply_clock wrote for bridge_page/bench.js and prints, for the commands'
// run number RUN (0 for the first), "<p50 µs> <p99 µs> <burst ms>": the round trips of the
// calls made one at a time (from one message to the next, as the UI process sees them), and
// the burst from its first message to its last reply.
//   node bench/bridge_stats.mjs STAMPS WARM_UP SEQUENTIAL BURST RUNS RUN
import fs from 'node:fs';

const [file, warmUp, sequential, burst, runs, run] = [process.argv[2], ...process.argv.slice(3).map(Number)];
const arrivals = [];
const replies = [];
for (const line of fs.readFileSync(file, 'utf8').split('\n').filter(Boolean)) {
  const [kind, ns] = line.split(' ');
  (kind === 'a' ? arrivals : replies).push(Number(ns));
}
const perRun = warmUp + sequential + burst;
if (arrivals.length !== runs * perRun || replies.length !== arrivals.length) {
  throw new Error(`${file}: ${arrivals.length} messages and ${replies.length} replies, expected ${runs * perRun} of each`);
}
if (!(run >= 0 && run < runs)) throw new Error(`run ${run} out of 0..${runs - 1}`);
const base = run * perRun;
const trips = [];
for (let i = base + warmUp; i < base + warmUp + sequential; i++) trips.push(arrivals[i + 1] - arrivals[i]);
trips.sort((a, b) => a - b);
const at = (q) => trips[Math.min(trips.length - 1, Math.floor(q * trips.length))] / 1000;
const burstStart = arrivals[base + warmUp + sequential];
// The calls of a burst are all answered before the next command's first call goes out.
const burstEnd = Math.max(...replies.slice(base + warmUp + sequential, base + perRun));
console.log(`${at(0.5).toFixed(1)} ${at(0.99).toFixed(1)} ${((burstEnd - burstStart) / 1e6).toFixed(1)}`);
