# A headless Wayland desktop for tests: sway (headless back end, software
# renderer) with XWayland, its own session bus, PipeWire and WirePlumber.
# sway refuses to run as root, so when started by root the desktop and
# everything run inside it belong to an unprivileged user (nobody) with a
# runtime folder, home and bus of its own; a normal user runs it as itself.
#
# Sourced: start_wayland_desktop starts it and exports TAVLET_WAYLAND_* (see
# wayland_desktop_env); as_desktop_user CMD... runs a command inside it; it is
# ended when the calling shell exits.
# Run: `wayland_env.sh serve` starts it, prints its environment as KEY=VALUE
# lines followed by READY, and ends it when its standard input closes.

TAVLET_DESKTOP_UID=${TAVLET_DESKTOP_UID:-65534}
_tavlet_desktop_pids=()

_tavlet_desktop_cleanup() {
  local pid
  # Newest first: the portal and PipeWire before the compositor and the bus.
  for ((i = ${#_tavlet_desktop_pids[@]} - 1; i >= 0; i--)); do
    pid=${_tavlet_desktop_pids[i]}
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${_tavlet_desktop_pids[@]}"; do
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  done
  _tavlet_desktop_pids=()
  [[ -n "${TAVLET_WAYLAND_BASE:-}" && -d "$TAVLET_WAYLAND_BASE" ]] && rm -rf "$TAVLET_WAYLAND_BASE"
  TAVLET_WAYLAND_BASE=""
}

# The command prefix that runs a program as the desktop's user with the
# desktop's environment only, into the array _tavlet_desktop_prefix.
_tavlet_desktop_prefix_set() {
  _tavlet_desktop_prefix=()
  [[ $(id -u) -eq 0 ]] && _tavlet_desktop_prefix=(
    setpriv --reuid="$TAVLET_DESKTOP_UID" --regid="$TAVLET_DESKTOP_UID" --clear-groups)
  _tavlet_desktop_prefix+=(env -i
    PATH=/usr/local/bin:/usr/bin:/bin
    HOME="$TAVLET_WAYLAND_BASE/home"
    XDG_RUNTIME_DIR="$TAVLET_WAYLAND_RUNTIME"
    XDG_CONFIG_HOME="$TAVLET_WAYLAND_BASE/home/.config"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$TAVLET_WAYLAND_RUNTIME/bus"
    XDG_CURRENT_DESKTOP=sway
    XDG_SESSION_TYPE=wayland
    LANG=C.UTF-8)
  [[ -n "${TAVLET_WAYLAND_DISPLAY:-}" ]] && _tavlet_desktop_prefix+=(WAYLAND_DISPLAY="$TAVLET_WAYLAND_DISPLAY")
  [[ -n "${TAVLET_WAYLAND_X_DISPLAY:-}" ]] && _tavlet_desktop_prefix+=(DISPLAY="$TAVLET_WAYLAND_X_DISPLAY")
  [[ -n "${TAVLET_WAYLAND_SWAYSOCK:-}" ]] && _tavlet_desktop_prefix+=(SWAYSOCK="$TAVLET_WAYLAND_SWAYSOCK")
  return 0
}

# Runs a command inside the desktop as its user (NAME=value words before the
# command add to its environment).
as_desktop_user() {
  _tavlet_desktop_prefix_set
  "${_tavlet_desktop_prefix[@]}" "$@"
}

# Starts `$@` as the desktop's user in the background and remembers it (the
# remembered pid is the program's own: setpriv and env replace themselves).
_tavlet_desktop_spawn() {
  local log=$1
  shift
  _tavlet_desktop_prefix_set
  "${_tavlet_desktop_prefix[@]}" "$@" >>"$TAVLET_WAYLAND_BASE/$log.log" 2>&1 &
  _tavlet_desktop_pids+=($!)
}

# Polls `$@` every 0.1 s for up to 30 s (generous: the whole desktop is ready
# in about 2 s even on a busy machine).
_tavlet_desktop_wait() {
  local what=$1
  shift
  for _ in $(seq 1 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "[test] the Wayland desktop's $what did not come up; its logs:" >&2
  tail -n 20 "$TAVLET_WAYLAND_BASE"/*.log >&2 2>/dev/null || true
  return 1
}

_tavlet_sway_socket() {
  local socket
  for socket in "$TAVLET_WAYLAND_RUNTIME"/sway-ipc.*.sock; do
    [[ -S "$socket" ]] && { echo "$socket"; return 0; }
  done
  return 1
}

_tavlet_wayland_socket() {
  local socket
  for socket in "$TAVLET_WAYLAND_RUNTIME"/wayland-*; do
    [[ -S "$socket" ]] && { basename "$socket"; return 0; }
  done
  return 1
}

_tavlet_wireplumber_ready() {
  as_desktop_user pw-cli ls Client | grep -qi wireplumber
}

start_wayland_desktop() {
  local uid=$TAVLET_DESKTOP_UID
  [[ $(id -u) -ne 0 ]] && uid=$(id -u)
  TAVLET_WAYLAND_BASE=$(mktemp -d "${TMPDIR:-/tmp}/tavlet-wayland-XXXXXX")
  TAVLET_WAYLAND_RUNTIME="$TAVLET_WAYLAND_BASE/run"
  TAVLET_WAYLAND_DISPLAY=""
  TAVLET_WAYLAND_X_DISPLAY=""
  TAVLET_WAYLAND_SWAYSOCK=""
  mkdir -p "$TAVLET_WAYLAND_RUNTIME" "$TAVLET_WAYLAND_BASE/home/.config"
  chmod 0700 "$TAVLET_WAYLAND_BASE" "$TAVLET_WAYLAND_RUNTIME"
  cat >"$TAVLET_WAYLAND_BASE/sway.conf" <<'EOF'
output HEADLESS-1 mode --custom 1920x1080@60Hz
output HEADLESS-1 bg #2f4f6f solid_color
xwayland enable
EOF
  chown -R "$uid:$uid" "$TAVLET_WAYLAND_BASE"
  # What test_env.sh and pipewire_env.sh started in this shell ends too.
  trap '_tavlet_desktop_cleanup; declare -F _tavlet_cleanup >/dev/null && _tavlet_cleanup;
    declare -F _tavlet_pw_cleanup >/dev/null && _tavlet_pw_cleanup' EXIT

  _tavlet_desktop_spawn bus dbus-daemon --session --nofork --nopidfile \
    --address="unix:path=$TAVLET_WAYLAND_RUNTIME/bus" || return 1
  _tavlet_desktop_wait "session bus" test -S "$TAVLET_WAYLAND_RUNTIME/bus" || return 1

  _tavlet_desktop_spawn sway env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$TAVLET_WAYLAND_BASE/sway.conf" || return 1
  _tavlet_desktop_wait "compositor" _tavlet_sway_socket || return 1
  TAVLET_WAYLAND_SWAYSOCK=$(_tavlet_sway_socket)
  _tavlet_desktop_wait "compositor" as_desktop_user swaymsg -t get_version || return 1
  _tavlet_desktop_wait "Wayland socket" _tavlet_wayland_socket || return 1
  TAVLET_WAYLAND_DISPLAY=$(_tavlet_wayland_socket)
  # XWayland takes the lowest free display number: only the compositor's own
  # children are told which, so ask one of them.
  as_desktop_user swaymsg exec "printf %s \"\$DISPLAY\" > $TAVLET_WAYLAND_BASE/x-display" >/dev/null
  _tavlet_desktop_wait "X display name" test -s "$TAVLET_WAYLAND_BASE/x-display" || return 1
  TAVLET_WAYLAND_X_DISPLAY=$(cat "$TAVLET_WAYLAND_BASE/x-display")

  _tavlet_desktop_spawn pipewire pipewire || return 1
  _tavlet_desktop_wait "PipeWire" test -S "$TAVLET_WAYLAND_RUNTIME/pipewire-0" || return 1
  _tavlet_desktop_spawn wireplumber wireplumber || return 1
  _tavlet_desktop_wait "WirePlumber" _tavlet_wireplumber_ready || return 1

  export TAVLET_WAYLAND_BASE TAVLET_WAYLAND_RUNTIME TAVLET_WAYLAND_DISPLAY TAVLET_WAYLAND_X_DISPLAY \
    TAVLET_WAYLAND_SWAYSOCK TAVLET_DESKTOP_UID
  echo "[test] Wayland desktop $TAVLET_WAYLAND_DISPLAY (XWayland $TAVLET_WAYLAND_X_DISPLAY) as uid $uid" >&2
}

# Starts `$@` inside the desktop as one of its services (a portal, a test
# source), ended with it; its output goes to <log>.log in the desktop's folder.
start_desktop_service() {
  _tavlet_desktop_spawn "$@"
}

# The desktop's description, one NAME=value a line.
wayland_desktop_env() {
  local uid=$TAVLET_DESKTOP_UID
  [[ $(id -u) -ne 0 ]] && uid=$(id -u)
  printf '%s=%s\n' \
    TAVLET_DESKTOP_UID "$uid" \
    TAVLET_WAYLAND_BASE "$TAVLET_WAYLAND_BASE" \
    TAVLET_WAYLAND_RUNTIME "$TAVLET_WAYLAND_RUNTIME" \
    TAVLET_WAYLAND_DISPLAY "$TAVLET_WAYLAND_DISPLAY" \
    TAVLET_WAYLAND_X_DISPLAY "$TAVLET_WAYLAND_X_DISPLAY" \
    TAVLET_WAYLAND_SWAYSOCK "$TAVLET_WAYLAND_SWAYSOCK"
}

if [[ "${BASH_SOURCE[0]}" == "$0" && "${1:-}" == serve ]]; then
  set -uo pipefail
  start_wayland_desktop || exit 1
  wayland_desktop_env
  echo READY
  # Until the caller closes our standard input (or ends us).
  cat >/dev/null <&0 &
  trap 'kill $! 2>/dev/null; exit 0' TERM INT
  wait $!
  exit 0
fi
