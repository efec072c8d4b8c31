#!/usr/bin/env bash
# Load test of the ranking server: seeds 100,000 players into a temporary database, serves it on a
# loopback port with the server pinned to two cores, and measures ranking downloads and score posts
# with wrk. Builds nothing: give it a release build directory (default build/release). Not part of ctest.
#
#   bench/ranking_load/run.sh [BUILD_DIR]
#
# Environment: DURATION (default 15s), CONNECTIONS (16), WRK_THREADS (2), SERVER_THREADS (16),
# PLAYERS (100000), SERVER_CORES (0,1).
# Exits 1 when a target is missed: downloads >= 5000/s, posts >= 2000/s, p99 < 20 ms, no errors.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build/release}
[[ $build = /* ]] || build="$root/$build"
server="$build/app/vollary-ranking-server"
if [ ! -x "$server" ]; then
  echo "run.sh: no server at $server; build it first (cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi
for tool in wrk taskset; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

DURATION=${DURATION:-15s}
CONNECTIONS=${CONNECTIONS:-16}
WRK_THREADS=${WRK_THREADS:-2}
SERVER_THREADS=${SERVER_THREADS:-16}
PLAYERS=${PLAYERS:-100000}
SERVER_CORES=${SERVER_CORES:-0,1}
export PLAYERS

# wrk gets cores of its own when there are enough, so it does not eat into the server's two.
cores=$(nproc)
wrk_pin=()
if [ "$cores" -ge 4 ]; then
  last=$(( cores - 1 < 5 ? cores - 1 : 5 ))
  wrk_pin=(taskset -c "2-$last")
fi

tmp=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

echo "seeding $PLAYERS players and starting the server on cores $SERVER_CORES ..."
taskset -c "$SERVER_CORES" "$server" --db "$tmp/ranking.db" --listen 127.0.0.1:0 --threads "$SERVER_THREADS" \
  --seed-players "$PLAYERS" 2>"$tmp/server.log" &
pid=$!
port=""
for _ in $(seq 1 600); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$tmp/server.log")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$tmp/server.log" >&2; echo "run.sh: the server stopped" >&2; exit 1; }
  sleep 0.2
done
[ -n "$port" ] || { echo "run.sh: the server did not start in time" >&2; exit 1; }
url="http://127.0.0.1:$port"
echo "server on $url"

# One pass over each board builds its in-memory index before measuring.
"${wrk_pin[@]}" wrk -t 1 -c 1 -d 2s -s "$here/ranking.lua" "$url" >/dev/null

run() {  # name script -> prints one line, returns 1 when below target
  local name=$1 script=$2 target=$3 out="$tmp/$1.txt"
  "${wrk_pin[@]}" wrk -t "$WRK_THREADS" -c "$CONNECTIONS" -d "$DURATION" --latency -s "$here/$script" "$url" >"$out"
  local rps p99 non2xx sockerr
  rps=$(awk '/^Requests\/sec:/ {print $2}' "$out")
  p99=$(awk '$1 == "99%" {print $2}' "$out")
  non2xx=$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$out")
  sockerr=$(awk -F'[ ,]+' '/Socket errors:/ {print $4 + $6 + $8 + $10}' "$out")
  non2xx=${non2xx:-0}
  sockerr=${sockerr:-0}
  local p99ms
  p99ms=$(awk -v v="$p99" 'BEGIN {
    if (v ~ /us$/) { sub(/us$/, "", v); print v / 1000 }
    else if (v ~ /ms$/) { sub(/ms$/, "", v); print v + 0 }
    else if (v ~ /s$/) { sub(/s$/, "", v); print v * 1000 }
    else print 1e9 }')
  local verdict=ok
  awk -v r="$rps" -v t="$target" -v p="$p99ms" 'BEGIN { exit !(r >= t && p < 20) }' || verdict="BELOW TARGET"
  [ "$non2xx" = 0 ] && [ "$sockerr" = 0 ] || verdict="ERRORS"
  printf '%-9s %10s req/s   p99 %8s ms   errors: %s non-2xx, %s socket   (target %s req/s, p99 < 20 ms): %s\n' \
    "$name" "$rps" "$p99ms" "$non2xx" "$sockerr" "$target" "$verdict"
  [ "$verdict" = ok ]
}

status=0
echo "wrk: $WRK_THREADS threads, $CONNECTIONS connections, $DURATION per run; server: $SERVER_THREADS threads on cores $SERVER_CORES"
run rankings ranking.lua 5000 || status=1
run scores score.lua 2000 || status=1
exit $status
