#!/usr/bin/env bash
# The command bridge against the plainest bridge of its kind, interleaved in one run:
# - the desktop window against a plain WebKitGTK window with only WebKit's script-message
#   handler, both running bridge_page/bench.js, timed in the UI process (reply_clock), for a
#   command that reads one flag (the bridge's own cost) and for get_mouse_control_state (a
#   command that also looks for a file);
# - the loopback host against a minimal HTTP echo server, with the same calls.
# Round trip p50 and p99 and a burst of 10,000 calls; medians of PAIRS pairs and their ratios.
#   bench/bridge.sh [PAIRS=5]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUORIX_BUILD_DIR:-$ROOT/build}"
PAIRS="${1:-5}"
WARM_UP=500 SEQUENTIAL=2000 BURST=10000   # as in bridge_page/bench.js and http_calls.mjs
COMMANDS=2                                # the commands of bridge_page/bench.js
cmake --build "$BUILD" -j2 --target quorix-launcher quorix-headless bench_plain_webview bench_reply_clock >/dev/null

source "$ROOT/bench/x_session.sh"
export QUORIX_UI_DIR="$ROOT/bench/bridge_page"
echo "load average at start: $(load_average)"

# Prints "<p50 µs> <p99 µs> <burst ms>" of each command, on one line, of one run of a window
# program.
window_run() {
  local stamps="$WORK/stamps.$RANDOM"
  BENCH_CLOCK_FILE="$stamps" BENCH_CLOCK_EVENTS=$((2 * COMMANDS * (WARM_UP + SEQUENTIAL + BURST))) \
    LD_PRELOAD="$BUILD/bench/libbench_reply_clock.so" "$@" >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1200); do [[ -s "$stamps" ]] && break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  sleep 0.5
  [[ -s "$stamps" ]] || { echo "no stamps from $1 within 120 s" >&2; exit 1; }
  local run figures=()
  for run in $(seq 0 $((COMMANDS - 1))); do
    figures+=($(node "$ROOT/bench/bridge_stats.mjs" "$stamps" "$WARM_UP" "$SEQUENTIAL" "$BURST" "$COMMANDS" "$run"))
  done
  echo "${figures[*]}"
}

# Prints the same for the loopback host (started fresh) or the echo server.
headless_run() {
  coproc HOST { exec "$BUILD/quorix-headless" --port 0 2>/dev/null; }
  local ready; read -r ready <&"${HOST[0]}"
  local pid=$HOST_PID
  local url token
  url="$(node -e 'const r = JSON.parse(process.argv[1].replace(/^QUORIX_HEADLESS_READY /, "")); console.log(r.url.replace(/\/?(\?.*)?$/, ""))' "$ready")"
  token="$(node -e 'console.log(JSON.parse(process.argv[1].replace(/^QUORIX_HEADLESS_READY /, "")).token)' "$ready")"
  node "$ROOT/bench/http_calls.mjs" "$url/api/invoke/get_mouse_control_state" "$token"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}
echo_run() {
  coproc ECHO { exec node "$ROOT/bench/http_echo.mjs"; }
  local port; read -r port <&"${ECHO[0]}"
  local pid=$ECHO_PID
  node "$ROOT/bench/http_calls.mjs" "http://127.0.0.1:$port/echo"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

declare -a w50 w99 wb p50 p99 pb m50 m99 mb q50 q99 qb h50 h99 hb e50 e99 eb
for i in $(seq "$PAIRS"); do
  read -r a b c d e f < <(window_run "$BUILD/quorix-launcher")
  w50+=("$a") w99+=("$b") wb+=("$c") m50+=("$d") m99+=("$e") mb+=("$f")
  read -r a b c d e f < <(window_run "$BUILD/bench/bench_plain_webview" "$QUORIX_UI_DIR")
  p50+=("$a") p99+=("$b") pb+=("$c") q50+=("$d") q99+=("$e") qb+=("$f")
  read -r a b c < <(headless_run);                                             h50+=("$a") h99+=("$b") hb+=("$c")
  read -r a b c < <(echo_run);                                                 e50+=("$a") e99+=("$b") eb+=("$c")
  echo "pair $i: window ${w50[-1]}/${w99[-1]} µs ${wb[-1]} ms and ${m50[-1]}/${m99[-1]} µs ${mb[-1]} ms," \
       "plain ${p50[-1]}/${p99[-1]} µs ${pb[-1]} ms and ${q50[-1]}/${q99[-1]} µs ${qb[-1]} ms," \
       "headless ${h50[-1]}/${h99[-1]} µs ${hb[-1]} ms, echo ${e50[-1]}/${e99[-1]} µs ${eb[-1]} ms (load $(load_average))"
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
report() {  # name, then the three medians of each side
  printf '%-48s p50 %7s / %7s µs = %s×   p99 %7s / %7s µs = %s×   burst %8s / %8s ms = %s×\n' "$1" \
    "$2" "$5" "$(ratio "$2" "$5")" "$3" "$6" "$(ratio "$3" "$6")" "$4" "$7" "$(ratio "$4" "$7")"
}
echo "medians of $PAIRS interleaved pairs:"
report "desktop window / plain WebKitGTK, flag" "$(median "${w50[@]}")" "$(median "${w99[@]}")" "$(median "${wb[@]}")" \
  "$(median "${p50[@]}")" "$(median "${p99[@]}")" "$(median "${pb[@]}")"
report "desktop window / plain, get_mouse_control_state" "$(median "${m50[@]}")" "$(median "${m99[@]}")" "$(median "${mb[@]}")" \
  "$(median "${q50[@]}")" "$(median "${q99[@]}")" "$(median "${qb[@]}")"
report "loopback host / HTTP echo server" "$(median "${h50[@]}")" "$(median "${h99[@]}")" "$(median "${hb[@]}")" \
  "$(median "${e50[@]}")" "$(median "${e99[@]}")" "$(median "${eb[@]}")"
echo "load average at end: $(load_average)"
