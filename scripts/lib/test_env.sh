# Test environment: a private X server and a private PulseAudio daemon with a
# null sink and source, both ended when the calling script exits.

_tavlet_cleanup() {
  [[ -n "${TAVLET_XVFB_PID:-}" ]] && kill "$TAVLET_XVFB_PID" 2>/dev/null || true
  [[ -n "${TAVLET_PULSE_DIR:-}" ]] && pulseaudio --kill 2>/dev/null || true
  [[ -n "${TAVLET_PULSE_DIR:-}" ]] && rm -rf "$TAVLET_PULSE_DIR" || true
}
# Also ends the PipeWire environment of pipewire_env.sh and the Wayland desktop
# of wayland_env.sh when they are sourced too, in either order.
trap '_tavlet_cleanup; if declare -F _tavlet_pw_cleanup >/dev/null; then _tavlet_pw_cleanup; fi
  if declare -F _tavlet_desktop_cleanup >/dev/null; then _tavlet_desktop_cleanup; fi' EXIT

# Xvfb picks a free display number itself (-displayfd) and writes it once it
# accepts connections: two environments started at once never share a server,
# which the first to end would take down under the other.
start_test_display() {
  local chosen n=""
  chosen=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension RANDR -noreset -nolisten tcp 3>"$chosen" >/dev/null 2>&1 &
  TAVLET_XVFB_PID=$!
  for _ in $(seq 1 300); do
    n=$(tr -dc '0-9' <"$chosen")
    [[ -n "$n" ]] && break
    kill -0 "$TAVLET_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$chosen"
  if [[ -z "$n" ]]; then
    echo "[test] Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
  echo "[test] Xvfb on $DISPLAY"
}

start_test_audio() {
  TAVLET_PULSE_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR="$TAVLET_PULSE_DIR"
  export PULSE_RUNTIME_PATH="$TAVLET_PULSE_DIR/pulse"
  pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false --disallow-exit \
    -n --load="module-native-protocol-unix" \
    --load="module-null-sink sink_name=tavlet_null_sink" \
    --load="module-null-source source_name=tavlet_null_source" \
    --load="module-always-sink" >/dev/null 2>&1 || {
      echo "[test] PulseAudio did not start; audio tests will report it" >&2
      return 0
    }
  for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink tavlet_null_sink >/dev/null 2>&1 || true
  pactl set-default-source tavlet_null_source >/dev/null 2>&1 || true
  echo "[test] PulseAudio at $PULSE_RUNTIME_PATH"
}
