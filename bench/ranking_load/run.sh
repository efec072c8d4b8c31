#!/usr/bin/env bash
# Load test of the ranking server beside the store an operator would pick instead. Seeds PLAYERS players
# into a temporary database, serves it on a loopback port with the server pinned to two cores, and
# measures ranking downloads and score posts with wrk: right after the start, then downloads again, then
# both while 200 idle and 50 slow connections are held open. Then the Redis reference (redis_reference.sh) runs on the same
# cores with the same connection count, and the figures are printed side by side with their ratios.
# Builds nothing: give it a release build directory (default build/release). Not part of ctest.
#
#   bench/ranking_load/run.sh [BUILD_DIR]
#
# Environment: DURATION (default 15s), CONNECTIONS (16), WRK_THREADS (2), SERVER_THREADS (16),
# PLAYERS (100000), SERVER_CORES (0,1), IDLE (200), SLOW (50), REDIS (1; 0 skips the reference).
# Exits 1 when a target is missed: downloads >= 0.8x and posts >= 0.5x the reference, p99 < 2 ms, the
# held connections moving no figure by more than 10%, the -wal file under 64 MB, no download above 50 ms,
# no errors. On a machine shared with other work the figures move with its load, printed before and after.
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
for tool in wrk taskset python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

DURATION=${DURATION:-15s}
CONNECTIONS=${CONNECTIONS:-16}
WRK_THREADS=${WRK_THREADS:-2}
SERVER_THREADS=${SERVER_THREADS:-16}
PLAYERS=${PLAYERS:-100000}
SERVER_CORES=${SERVER_CORES:-0,1}
IDLE=${IDLE:-200}
SLOW=${SLOW:-50}
REDIS=${REDIS:-1}
export PLAYERS

# wrk gets cores of its own when there are enough, so it does not eat into the server's two.
cores=$(nproc)
wrk_pin=()
client_cores=""
if [ "$cores" -ge 4 ]; then
  last=$(( cores - 1 < 5 ? cores - 1 : 5 ))
  client_cores="2-$last"
  wrk_pin=(taskset -c "$client_cores")
fi

tmp=$(mktemp -d)
pid=""
holder=""
sampler=""
cleanup() {
  for p in "$holder" "$sampler" "$pid"; do
    if [ -n "$p" ] && kill -0 "$p" 2>/dev/null; then
      kill "$p" 2>/dev/null || true
      wait "$p" 2>/dev/null || true
    fi
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

load() { awk '{print $1, $2, $3}' /proc/loadavg; }
echo "machine: $cores cores, load average (1, 5, 15 min) $(load) before the run"

echo "seeding $PLAYERS players and starting the server on cores $SERVER_CORES ..."
taskset -c "$SERVER_CORES" "$server" --db "$tmp/ranking.db" --listen 127.0.0.1:0 --threads "$SERVER_THREADS" \
  --max-connections-per-address 2048 --max-connections 8192 --seed-players "$PLAYERS" 2>"$tmp/server.log" &
pid=$!
port=""
for _ in $(seq 1 3000); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$tmp/server.log")
  [ -n "$port" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$tmp/server.log" >&2; echo "run.sh: the server stopped" >&2; exit 1; }
  sleep 0.2
done
[ -n "$port" ] || { echo "run.sh: the server did not start in time" >&2; exit 1; }
url="http://127.0.0.1:$port"
echo "server on $url"

# The largest -wal file seen during the run.
( largest=0
  while :; do
    s=$(stat -c %s "$tmp/ranking.db-wal" 2>/dev/null || echo 0)
    [ "$s" -gt "$largest" ] && largest=$s && echo "$largest" >"$tmp/wal-largest"
    sleep 0.2
  done ) &
sampler=$!

ms() {  # wrk latency (850.00us, 1.20ms, 1.05s) -> milliseconds
  awk -v v="$1" 'BEGIN {
    if (v ~ /us$/) { sub(/us$/, "", v); print v / 1000 }
    else if (v ~ /ms$/) { sub(/ms$/, "", v); print v + 0 }
    else if (v ~ /m$/) { sub(/m$/, "", v); print v * 60000 }
    else if (v ~ /s$/) { sub(/s$/, "", v); print v * 1000 }
    else print 1e9 }'
}

declare -A rps p99 maxms errors
measure() {  # label script
  local label=$1 script=$2 out="$tmp/$1.txt"
  "${wrk_pin[@]}" wrk -t "$WRK_THREADS" -c "$CONNECTIONS" -d "$DURATION" --latency -s "$here/$script" "$url" >"$out"
  rps[$label]=$(awk '/^Requests\/sec:/ {print $2}' "$out")
  p99[$label]=$(ms "$(awk '$1 == "99%" {print $2}' "$out")")
  maxms[$label]=$(ms "$(awk '$1 == "Latency" {print $4; exit}' "$out")")
  local non2xx sockerr
  non2xx=$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$out")
  sockerr=$(awk -F'[ ,]+' '/Socket errors:/ {print $4 + $6 + $8 + $10}' "$out")
  errors[$label]=$(( ${non2xx:-0} + ${sockerr:-0} ))
  printf '%-22s %10s req/s   p99 %8s ms   max %8s ms   errors %s\n' "$label" "${rps[$label]}" "${p99[$label]}" \
    "${maxms[$label]}" "${errors[$label]}"
}

echo "wrk: $WRK_THREADS threads, $CONNECTIONS connections, $DURATION per run; server: $SERVER_THREADS threads on cores $SERVER_CORES"
# Downloads first, straight after the start: the board indexes are built before the server listens.
measure rankings ranking.lua
measure scores score.lua
# The held connections are judged against downloads of the same store just before they open: the
# posts above grew it and its log, so the first downloads are no fair baseline for them.
measure rankings-base ranking.lua
# The holder runs beside wrk, off the server's cores: what it costs must be the server's, not its own CPU.
"${wrk_pin[@]}" python3 "$here/hold_connections.py" "$port" "$IDLE" "$SLOW" >"$tmp/holder.log" 2>&1 &
holder=$!
for _ in $(seq 1 100); do grep -q holding "$tmp/holder.log" 2>/dev/null && break; sleep 0.1; done
echo "with $IDLE idle and $SLOW slow connections held open:"
measure rankings-held ranking.lua
measure scores-held score.lua
kill "$holder"; wait "$holder" 2>/dev/null || true; holder=""
kill "$sampler"; wait "$sampler" 2>/dev/null || true; sampler=""
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
wal=$(cat "$tmp/wal-largest" 2>/dev/null || echo 0)
echo "largest -wal file: $(( wal / 1024 / 1024 )) MB"

status=0
check() {  # description, awk condition
  if awk "BEGIN { exit !($2) }"; then echo "  ok      $1"; else echo "  MISSED  $1"; status=1; fi
}

if [ "$REDIS" != 0 ]; then
  secs=${DURATION%s}
  ref=$(PLAYERS=$PLAYERS CONNECTIONS=$CONNECTIONS SERVER_CORES=$SERVER_CORES CLIENT_CORES=$client_cores \
        REQUESTS=$(( ${secs:-15} * 20000 )) "$here/redis_reference.sh")
  echo "$ref"
  rrps=$(echo "$ref" | awk '$1 == "redis-rankings" {print $2}')
  rp99=$(echo "$ref" | awk '$1 == "redis-rankings" {print $5}')
  srps=$(echo "$ref" | awk '$1 == "redis-scores" {print $2}')
  sp99=$(echo "$ref" | awk '$1 == "redis-scores" {print $5}')
  echo
  printf '%-10s %16s %16s %8s\n' "" "this server" "Redis reference" "ratio"
  printf '%-10s %10s req/s %10s req/s %8.2f\n' downloads "${rps[rankings]}" "$rrps" "$(awk -v a="${rps[rankings]}" -v b="$rrps" 'BEGIN {print a / b}')"
  printf '%-10s %13s ms %13s ms\n' "  p99" "${p99[rankings]}" "$rp99"
  printf '%-10s %10s req/s %10s req/s %8.2f\n' posts "${rps[scores]}" "$srps" "$(awk -v a="${rps[scores]}" -v b="$srps" 'BEGIN {print a / b}')"
  printf '%-10s %13s ms %13s ms\n' "  p99" "${p99[scores]}" "$sp99"
  echo
  check "downloads at least 0.8x the reference" "${rps[rankings]} >= 0.8 * $rrps"
  check "posts at least 0.5x the reference" "${rps[scores]} >= 0.5 * $srps"
fi
check "download p99 under 2 ms" "${p99[rankings]} < 2"
check "post p99 under 2 ms" "${p99[scores]} < 2"
check "held connections move downloads by at most 10%" "${rps[rankings-held]} >= 0.9 * ${rps[rankings-base]}"
check "held connections move posts by at most 10%" "${rps[scores-held]} >= 0.9 * ${rps[scores]}"
check "no download above 50 ms after the start" "${maxms[rankings]} <= 50"
check "-wal file under 64 MB" "$wal < 64 * 1024 * 1024"
check "no errors" "${errors[rankings]} + ${errors[scores]} + ${errors[rankings-base]} + ${errors[rankings-held]} + ${errors[scores-held]} == 0"
echo "machine load average (1, 5, 15 min) $(load) after the run"
exit $status
