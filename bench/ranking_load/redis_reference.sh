#!/usr/bin/env bash
# The Redis reference of the load test: a private redis-server pinned to the same cores as the ranking
# server, a sorted-set leaderboard (redis_ranking.lua: rank, top 10 and neighbours in one script call;
# best-of posts on three boards), PLAYERS seeded, then redis-benchmark with the same connection count.
# Prints one line per operation in the form run.sh uses. Append-only file on, fsync every second: like
# the ranking server, no acknowledged post is lost when the process dies.
#
#   bench/ranking_load/redis_reference.sh
#
# Environment: PLAYERS (100000), CONNECTIONS (16), REQUESTS (200000), SERVER_CORES (0,1), CLIENT_CORES.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PLAYERS=${PLAYERS:-100000}
CONNECTIONS=${CONNECTIONS:-16}
REQUESTS=${REQUESTS:-200000}
SERVER_CORES=${SERVER_CORES:-0,1}
for tool in redis-server redis-cli redis-benchmark taskset; do
  command -v "$tool" >/dev/null || { echo "redis_reference.sh: $tool is missing (apt-get install redis-server redis-tools)" >&2; exit 2; }
done
client_pin=()
[ -n "${CLIENT_CORES:-}" ] && client_pin=(taskset -c "$CLIENT_CORES")

tmp=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
taskset -c "$SERVER_CORES" redis-server --port "$port" --bind 127.0.0.1 --dir "$tmp" --save '' \
  --appendonly yes --appendfsync everysec --daemonize no --logfile "$tmp/redis.log" &
pid=$!
cli() { redis-cli -p "$port" "$@"; }
for _ in $(seq 1 100); do cli ping >/dev/null 2>&1 && break; sleep 0.1; done

keys=(g:{1}:p g:{1}:d g:{1}:c d:{1}:p d:{1}:d d:{1}:c w:{1}:p w:{1}:d w:{1}:c n:{1})
sha=$(cli script load "$(cat "$here/redis_ranking.lua")")
cli evalsha "$sha" 10 "${keys[@]}" seed "$PLAYERS" >/dev/null

# redis-benchmark fills each __rand_int__ with a 12-digit number below -r: tokens seed-000000012345.
bench() {  # name args...
  local name=$1
  shift
  local out
  out=$("${client_pin[@]}" redis-benchmark -p "$port" -c "$CONNECTIONS" -n "$REQUESTS" -r "$PLAYERS" --threads 2 --csv "$@" | tail -1)
  # "name","rps","avg","min","p50","p95","p99","max"
  echo "$out" | awk -F'"' -v n="$name" '{ printf "%-9s %10.2f req/s   p99 %8s ms\n", n, $4, $14 }'
}
bench redis-rankings evalsha "$sha" 4 g:{1}:p g:{1}:d g:{1}:c n:{1} read seed-__rand_int__
bench redis-scores evalsha "$sha" 10 "${keys[@]}" post seed-__rand_int__ __rand_int__ Seed
