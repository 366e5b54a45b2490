#!/usr/bin/env node
// The client side of bench/bridge.sh for HTTP: the same calls as bridge_page/bench.js, POSTed
// over kept-alive connections: warm-up, one at a time, then a burst of 10,000 at once (16
// connections). Prints "<p50 µs> <p99 µs> <burst ms>".
//   node bench/http_calls.mjs URL [TOKEN]
import http from 'node:http';

const WARM_UP = 500;
const SEQUENTIAL = 2000;
const BURST = 10000;
const [url, token] = process.argv.slice(2);
const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });
const body = Buffer.from('{}');
const headers = { 'Content-Type': 'application/json', 'Content-Length': body.length, ...(token ? { 'X-Quorix-Token': token } : {}) };

function call() {
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method: 'POST', agent, headers }, (response) => {
      response.resume();
      response.on('end', () => (response.statusCode === 200 ? resolve() : reject(new Error(`${url}: ${response.statusCode}`))));
    });
    request.on('error', reject);
    request.end(body);
  });
}

for (let i = 0; i < WARM_UP; i++) await call();
const trips = [];
for (let i = 0; i < SEQUENTIAL; i++) {
  const start = process.hrtime.bigint();
  await call();
  trips.push(Number(process.hrtime.bigint() - start) / 1000);
}
trips.sort((a, b) => a - b);
const start = process.hrtime.bigint();
await Promise.all(Array.from({ length: BURST }, call));
const burst = Number(process.hrtime.bigint() - start) / 1e6;
const at = (q) => trips[Math.min(trips.length - 1, Math.floor(q * trips.length))];
console.log(`${at(0.5).toFixed(1)} ${at(0.99).toFixed(1)} ${burst.toFixed(1)}`);
agent.destroy();
