#!/usr/bin/env bash
# Plays a windowed game under the caller's X server with real X input (XTEST through xdotool), for
# the window tests. Each case waits on the thing itself: the window, then a line in the game's log.
#   window_session.sh GAME DIR CASE
# Cases: look-away (a second window takes the focus from a flying run), f11 (fullscreen by key),
# resize (the window is made 900x600), keyboard (from the start menu into a run and back by keys
# alone). Exits 0 when the game logged what the case waits for.
set -u
game=$1 dir=$2 case=$3
pids=()
finish() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null
  done
}
trap finish EXIT

# start NAME ARGS...: a game in the background with its own data dir.
start() {
  local name=$1; shift
  mkdir -p "$dir/$name"
  "$game" --seed 1 --quiet --ranking-url http://127.0.0.1:1 --data-dir "$dir/$name" "$@" \
    >"$dir/$name.out" 2>&1 &
  pids+=($!)
  last_pid=$!
}
# window PID: the window of that process, once it is mapped (a minute at most).
window() {
  timeout 60 xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n1
}
# await NAME TEXT [TIMES]: until the game's log has TEXT (TIMES lines of it; two minutes at most).
await() {
  local times=${3:-1}
  for _ in $(seq 1200); do
    [ "$(grep -cF "$2" "$dir/$1/vollary.log" 2>/dev/null)" -ge "$times" ] 2>/dev/null && return 0
    sleep 0.1
  done
  echo "no '$2' ($times times) in the log of $1" >&2
  cat "$dir/$1/vollary.log" >&2 2>/dev/null
  return 1
}
# keys KEY...: typed into the focused window, seconds apart (a screen takes keys once it has
# stood a quarter of a second of game time, and a loaded machine draws few frames a second).
keys() {
  for k in "$@"; do xdotool key "$k" || return 1; sleep 3; done
}

case $case in
  look-away)
    # A flying run that cannot end by itself: level and in god mode.
    cat >"$dir/fly.json" <<'JSON'
[{"frame": 0, "set": {"object": "Bird", "component": "FPlayerHorizontalMovement", "field": "godMode", "value": true}},
 {"frame": 0, "set": {"object": "Bird", "component": "RigidBody", "field": "useGravity", "value": false}}]
JSON
    start run --scene Zintaro --screen 640x360 --script "$dir/fly.json"
    run=$last_pid
    w1=$(window "$run") || exit 1
    [ -n "$w1" ] || { echo "the game's window never showed" >&2; exit 1; }
    xdotool windowfocus --sync "$w1" || exit 1
    sleep 0.5
    start other --screen 320x240
    w2=$(window "$last_pid") || exit 1
    [ -n "$w2" ] || { echo "the second window never showed" >&2; exit 1; }
    xdotool windowfocus --sync "$w2" || exit 1
    await run "The run is paused: the game lost the player's attention"
    ;;
  f11)
    start game --screen 640x360
    w=$(window "$last_pid") || exit 1
    [ -n "$w" ] || exit 1
    xdotool windowfocus --sync "$w" && sleep 0.3 && xdotool key F11 || exit 1
    await game "Fullscreen: on"
    ;;
  resize)
    start game --screen 640x360
    w=$(window "$last_pid") || exit 1
    [ -n "$w" ] || exit 1
    xdotool windowsize --sync "$w" 900 600 || exit 1
    await game "Window size kept: 900x600"
    ;;
  keyboard)
    # The start menu syncs at every start (the name it sends is "Plorrin" until one is chosen).
    start game --screen 800x600
    w=$(window "$last_pid") || exit 1
    [ -n "$w" ] || exit 1
    xdotool windowfocus --sync "$w" || exit 1
    await game "name=Plorrin" 1 || exit 1
    sleep 0.6
    keys Tab Return Return || exit 1   # the focus shows on "Start Game"; then "Play Arcade"
    await game "Achievements loaded in this scene" || exit 1
    await game "mode=Arcade&dead=True" || exit 1  # the bird fell: the game-over window is up
    sleep 0.6
    keys Down Return || exit 1          # "Back to main menu"
    await game "name=Plorrin" 2
    ;;
  *)
    echo "unknown case $case" >&2
    exit 2
    ;;
esac
