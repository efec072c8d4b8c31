#!/usr/bin/env bash
# Load test of the ranking server on each of its stores: seeds 100,000 players, serves them on a loopback
# port with the server pinned to two cores, and measures ranking downloads and score posts with wrk. Builds
# nothing: give it a release build directory (default build/release). Not part of ctest.
#
#   bench/ranking_load/stores.sh [BUILD_DIR]
#
# STORE picks what the server keeps its rankings in:
#   sqlite         one server on a temporary SQLite file (default)
#   redis          one server on a private Redis (pinned to REDIS_CORES)
#   redis-shared   two servers (SERVER_CORES and SERVER2_CORES) on one private Redis, wrk driving both
#   redis-cluster  one server on a private three-node Redis cluster (one core per node from REDIS_CORES)
# Environment: DURATION (default 15s), CONNECTIONS (16, per server), WRK_THREADS (2), SERVER_THREADS (16),
# PLAYERS (100000), SERVER_CORES (0,1), SERVER2_CORES (6,7), REDIS_CORES (8,9,10), APPENDFSYNC (everysec;
# "always" flushes every write to disk before Redis answers), RUNS ("rankings scores"; "rankings" alone
# measures reads only).
# Exits 1 when a target is missed: downloads >= 5000/s, posts >= 2000/s, p99 < 20 ms, no errors.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build/release}
[[ $build = /* ]] || build="$root/$build"
server="$build/app/vollary-ranking-server"
if [ ! -x "$server" ]; then
  echo "stores.sh: no server at $server; build it first (cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi
STORE=${STORE:-sqlite}
tools=(wrk taskset)
[ "$STORE" = sqlite ] || tools+=(redis-server redis-cli)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "stores.sh: $tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

DURATION=${DURATION:-15s}
CONNECTIONS=${CONNECTIONS:-16}
WRK_THREADS=${WRK_THREADS:-2}
SERVER_THREADS=${SERVER_THREADS:-16}
PLAYERS=${PLAYERS:-100000}
SERVER_CORES=${SERVER_CORES:-0,1}
SERVER2_CORES=${SERVER2_CORES:-6,7}
REDIS_CORES=${REDIS_CORES:-8,9,10}
APPENDFSYNC=${APPENDFSYNC:-everysec}
RUNS=${RUNS:-rankings scores}
export PLAYERS

# wrk gets cores of its own when there are enough, so it does not eat into the server's two.
cores=$(nproc)
wrk_pin=()
if [ "$cores" -ge 4 ]; then
  last=$(( cores - 1 < 5 ? cores - 1 : 5 ))
  wrk_pin=(taskset -c "2-$last")
fi
IFS=, read -r -a redis_cores <<<"$REDIS_CORES"

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do
    if kill -0 "$p" 2>/dev/null; then
      kill "$p" 2>/dev/null || true
      wait "$p" 2>/dev/null || true
    fi
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Both starters run in this shell (never in $(...), which would wait for the process) and leave the port
# in $started_port.
start_redis() {  # name core [extra args...]
  local name=$1 core=$2 port
  shift 2
  port=$(free_port)
  mkdir -p "$tmp/$name"
  taskset -c "$core" redis-server --port "$port" --bind 127.0.0.1 --dir "$tmp/$name" --appendonly yes \
    --appendfsync "$APPENDFSYNC" --save "" --daemonize no "$@" >"$tmp/$name/log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do
    [ "$(redis-cli -p "$port" ping 2>/dev/null)" = PONG ] && { started_port=$port; return; }
    sleep 0.05
  done
  echo "stores.sh: redis-server did not start" >&2
  exit 1
}

start_server() {  # cores log [args...]
  local cores=$1 log=$2 port=""
  shift 2
  taskset -c "$cores" "$server" --listen 127.0.0.1:0 --threads "$SERVER_THREADS" "$@" >/dev/null 2>"$log" &
  local pid=$!
  pids+=($pid)
  for _ in $(seq 1 3000); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
    [ -n "$port" ] && { started_port=$port; return; }
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; echo "stores.sh: the server stopped" >&2; exit 1; }
    sleep 0.2
  done
  echo "stores.sh: the server did not start in time" >&2
  exit 1
}

redis_ports=()
case "$STORE" in
  sqlite)
    store=(--db "$tmp/ranking.db") ;;
  redis|redis-shared)
    start_redis redis "${redis_cores[0]}"
    redis_ports=("$started_port")
    store=(--redis "127.0.0.1:${redis_ports[0]}") ;;
  redis-cluster)
    seeds=""
    for i in 0 1 2; do
      start_redis "node$i" "${redis_cores[$i]:-${redis_cores[0]}}" --cluster-enabled yes \
          --cluster-config-file "$tmp/node$i/nodes.conf" --cluster-port "$(free_port)"
      redis_ports+=("$started_port")
      seeds+="${seeds:+,}127.0.0.1:$started_port"
    done
    redis-cli --cluster create ${seeds//,/ } --cluster-replicas 0 --cluster-yes >"$tmp/create.log" 2>&1
    for _ in $(seq 1 200); do
      redis-cli -p "${redis_ports[0]}" cluster info | grep -q cluster_state:ok && break
      sleep 0.1
    done
    store=(--redis "$seeds") ;;
  *)
    echo "stores.sh: STORE is one of sqlite, redis, redis-shared, redis-cluster" >&2
    exit 2 ;;
esac

echo "store $STORE; seeding $PLAYERS players and starting the server on cores $SERVER_CORES ..."
seeded_at=$(date +%s)
start_server "$SERVER_CORES" "$tmp/server.log" "${store[@]}" --seed-players "$PLAYERS"
ports=("$started_port")
echo "seeded in $(( $(date +%s) - seeded_at )) s"
if [ "$STORE" = redis-shared ]; then
  start_server "$SERVER2_CORES" "$tmp/server2.log" "${store[@]}"
  ports+=("$started_port")
fi
echo "servers on ports ${ports[*]}"

# One pass over each board builds the SQLite server's in-memory index before measuring.
for p in "${ports[@]}"; do
  "${wrk_pin[@]}" wrk -t 1 -c 1 -d 2s -s "$here/ranking.lua" "http://127.0.0.1:$p" >/dev/null
done

redis_stats_reset() {
  for p in "${redis_ports[@]}"; do redis-cli -p "$p" config resetstat >/dev/null; done
}
# Time Redis spent per script call, over all nodes: the store's own cost of a post or a read. Commands the
# scripts run inside count in their call's time, not on their own.
redis_script_cost() {
  [ ${#redis_ports[@]} -gt 0 ] || return 0
  local calls=0 usec=0 c u
  for p in "${redis_ports[@]}"; do
    read -r c u < <(redis-cli -p "$p" info commandstats | tr -d '\r' |
      awk -F'[=,:]' '/^cmdstat_(evalsha|eval):/ {c += $3; u += $5} END {print c + 0, u + 0}')
    calls=$(( calls + c ))
    usec=$(( usec + u ))
  done
  awk -v c="$calls" -v u="$usec" 'BEGIN { if (c > 0) printf "   redis: %.1f us per script call over %d calls", u / c, c }'
}

to_ms() {
  awk -v v="$1" 'BEGIN {
    if (v ~ /us$/) { sub(/us$/, "", v); print v / 1000 }
    else if (v ~ /ms$/) { sub(/ms$/, "", v); print v + 0 }
    else if (v ~ /s$/) { sub(/s$/, "", v); print v * 1000 }
    else print 1e9 }'
}

run() {  # name script target -> prints one line, returns 1 when below target
  local name=$1 script=$2 target=$3
  redis_stats_reset
  local i=0 drivers=()
  for p in "${ports[@]}"; do
    "${wrk_pin[@]}" wrk -t "$WRK_THREADS" -c "$CONNECTIONS" -d "$DURATION" --latency -s "$here/$script" \
      "http://127.0.0.1:$p" >"$tmp/$name.$i.txt" &
    drivers+=($!)
    i=$(( i + 1 ))
  done
  for j in "${drivers[@]}"; do wait "$j"; done
  # Throughput adds up over the servers; the worst p99 counts.
  local rps=0 p99ms=0 non2xx=0 sockerr=0
  for out in "$tmp/$name".*.txt; do
    local r p n e
    r=$(awk '/^Requests\/sec:/ {print $2}' "$out")
    p=$(to_ms "$(awk '$1 == "99%" {print $2}' "$out")")
    n=$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$out")
    e=$(awk -F'[ ,]+' '/Socket errors:/ {print $4 + $6 + $8 + $10}' "$out")
    rps=$(awk -v a="$rps" -v b="$r" 'BEGIN {printf "%.2f", a + b}')
    p99ms=$(awk -v a="$p99ms" -v b="$p" 'BEGIN {print (b > a ? b : a)}')
    non2xx=$(( non2xx + ${n:-0} ))
    sockerr=$(( sockerr + ${e:-0} ))
  done
  local verdict=ok
  awk -v r="$rps" -v t="$target" -v p="$p99ms" 'BEGIN { exit !(r >= t && p < 20) }' || verdict="BELOW TARGET"
  [ "$non2xx" = 0 ] && [ "$sockerr" = 0 ] || verdict="ERRORS"
  printf '%-9s %10s req/s   p99 %8s ms   errors: %s non-2xx, %s socket   (target %s req/s, p99 < 20 ms): %s%s\n' \
    "$name" "$rps" "$p99ms" "$non2xx" "$sockerr" "$target" "$verdict" "$(redis_script_cost)"
  [ "$verdict" = ok ]
}

status=0
echo "wrk: $WRK_THREADS threads, $CONNECTIONS connections per server, $DURATION per run; server: $SERVER_THREADS threads; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for what in $RUNS; do
  case "$what" in
    rankings) run rankings ranking.lua 5000 || status=1 ;;
    scores) run scores score.lua 2000 || status=1 ;;
  esac
done
if [ ${#redis_ports[@]} -gt 0 ]; then
  mem=0
  for p in "${redis_ports[@]}"; do
    m=$(redis-cli -p "$p" info memory | tr -d '\r' | awk -F: '/^used_memory:/ {print $2}')
    mem=$(( mem + m ))
  done
  echo "redis memory: $(( mem / 1048576 )) MiB for $PLAYERS seeded players (appendfsync $APPENDFSYNC)"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
