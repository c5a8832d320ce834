# Test environment for the Wayland capture path: a private session bus, a
# PipeWire daemon with WirePlumber, a test video source registered as a
# PipeWire node, and the suite's own screen-cast portal on that bus. Every
# process started here is ended, and its folder removed, when the sourcing
# shell exits. Works as root and as an ordinary user.
#
#   source scripts/lib/pipewire_env.sh
#   start_pipewire_env            # all of the below, in order
# or one by one:
#   start_private_session_bus     # exports XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS
#   start_pipewire                # waits for its socket
#   start_wireplumber             # waits until it is a client of PipeWire
#   start_test_source [name]      # solid green 1920x1080 BGRx at 30 fps; waits for the node
#   start_fake_portal [args...]   # waits until it owns org.freedesktop.portal.Desktop
# Each exports what a client needs; TAVLET_PW_DIR is the private runtime folder,
# TAVLET_PIPEWIRE_PID and TAVLET_TEST_SOURCE_PID the daemon's and the source's
# process ids (for CPU figures).

_TAVLET_PW_SELF_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
TAVLET_PW_PIDS=()

_tavlet_pw_cleanup() {
  local i
  for ((i = ${#TAVLET_PW_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${TAVLET_PW_PIDS[$i]}" 2>/dev/null || true
  done
  for ((i = ${#TAVLET_PW_PIDS[@]} - 1; i >= 0; i--)); do
    wait "${TAVLET_PW_PIDS[$i]}" 2>/dev/null || true
  done
  TAVLET_PW_PIDS=()
  [[ -n "${TAVLET_PW_DIR:-}" ]] && rm -rf "$TAVLET_PW_DIR" || true
}
# Also ends the display and audio of test_env.sh when both are sourced.
trap '_tavlet_pw_cleanup; if declare -F _tavlet_cleanup >/dev/null; then _tavlet_cleanup; fi' EXIT

# Polls `condition` (a command) every 50 ms until it succeeds, for at most
# `seconds` (generous: a busy machine starts these in 1-2 s).
_tavlet_pw_wait() {
  local what=$1 seconds=$2
  shift 2
  local tries=$((seconds * 20))
  while ((tries-- > 0)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  echo "[test] $what did not become ready within ${seconds} s" >&2
  return 1
}

start_private_session_bus() {
  TAVLET_PW_DIR=$(mktemp -d -t tavlet-pw-XXXXXX)
  chmod 700 "$TAVLET_PW_DIR"
  export XDG_RUNTIME_DIR="$TAVLET_PW_DIR"
  local pid
  # --fork returns once the bus listens.
  pid=$(dbus-daemon --session --fork --print-pid --nopidfile --address="unix:path=$TAVLET_PW_DIR/bus") || {
    echo "[test] dbus-daemon did not start" >&2
    return 1
  }
  TAVLET_PW_PIDS+=("$pid")
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$TAVLET_PW_DIR/bus"
  echo "[test] session bus at $DBUS_SESSION_BUS_ADDRESS"
}

start_pipewire() {
  pipewire >"$TAVLET_PW_DIR/pipewire.log" 2>&1 &
  TAVLET_PW_PIDS+=("$!")
  export TAVLET_PIPEWIRE_PID=$!
  _tavlet_pw_wait "pipewire" 20 test -S "$XDG_RUNTIME_DIR/pipewire-0" || return 1
  _tavlet_pw_wait "pipewire" 20 pw-cli info 0 || return 1
  echo "[test] pipewire at $XDG_RUNTIME_DIR/pipewire-0"
}

_tavlet_wireplumber_ready() { pw-cli ls Client | grep -q '"WirePlumber"'; }

start_wireplumber() {
  wireplumber >"$TAVLET_PW_DIR/wireplumber.log" 2>&1 &
  TAVLET_PW_PIDS+=("$!")
  _tavlet_pw_wait "wireplumber" 20 _tavlet_wireplumber_ready || return 1
  echo "[test] wireplumber running"
}

_tavlet_node_ready() { pw-cli ls Node | grep -q "node.name = \"$1\""; }

start_test_source() {
  local name=${1:-testscreen}
  gst-launch-1.0 -q videotestsrc pattern=solid-color foreground-color=0xff00ff00 is-live=true \
    ! "video/x-raw,format=BGRx,width=1920,height=1080,framerate=30/1" \
    ! pipewiresink mode=provide "stream-properties=props,media.class=Video/Source,node.name=$name" \
    >"$TAVLET_PW_DIR/source-$name.log" 2>&1 &
  TAVLET_PW_PIDS+=("$!")
  export TAVLET_TEST_SOURCE_PID=$!
  _tavlet_pw_wait "the test source $name" 30 _tavlet_node_ready "$name" || return 1
  echo "[test] PipeWire node $name (solid green 1920x1080)"
}

start_fake_portal() {
  local out="$TAVLET_PW_DIR/portal.out"
  /usr/bin/python3 "$_TAVLET_PW_SELF_DIR/../../tests/support/fake_screen_cast_portal.py" "$@" >"$out" 2>&1 &
  TAVLET_PW_PIDS+=("$!")
  _tavlet_pw_wait "the screen-cast portal" 20 grep -q '^ready' "$out" || { cat "$out" >&2; return 1; }
  echo "[test] screen-cast portal on the session bus"
}

start_pipewire_env() {
  start_private_session_bus && start_pipewire && start_wireplumber && start_test_source && start_fake_portal
}
