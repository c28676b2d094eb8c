# Sourced by the scripts: starts a private X display (Xvfb) and a private
# PulseAudio server with a null output sink and a pipe as the microphone,
# and stops both when the calling script exits.
# Sets DISPLAY, PULSE_SERVER, SONOPTRA_MIC_PIPE and SONOPTRA_NULL_MONITOR.

SONOPTRA_ENV_DIR=$(mktemp -d /tmp/sonoptra-env-XXXXXX)
_sonoptra_pids=()

sonoptra_env_stop() {
  for pid in "${_sonoptra_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${_sonoptra_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$SONOPTRA_ENV_DIR"
}

sonoptra_env_start() {
  # X display: Xvfb picks a free number itself and reports it, so scripts
  # started side by side never share one.
  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$SONOPTRA_ENV_DIR/display" 2>"$SONOPTRA_ENV_DIR/xvfb.log" &
  _sonoptra_pids+=($!)
  local n=""
  for _ in $(seq 200); do
    n=$(head -n 1 "$SONOPTRA_ENV_DIR/display" 2>/dev/null)
    [ -n "$n" ] && break
    sleep 0.05
  done
  if [ -z "$n" ]; then
    echo "the test display did not start:" >&2
    cat "$SONOPTRA_ENV_DIR/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$n"

  # Sound server: nothing reaches a real device.
  export SONOPTRA_MIC_PIPE="$SONOPTRA_ENV_DIR/mic.pipe"
  export XDG_RUNTIME_DIR="$SONOPTRA_ENV_DIR/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  cat >"$SONOPTRA_ENV_DIR/pulse.pa" <<PA
load-module module-native-protocol-unix socket=$SONOPTRA_ENV_DIR/pulse.sock auth-anonymous=1
load-module module-null-sink sink_name=testout rate=44100
load-module module-pipe-source source_name=testmic file=$SONOPTRA_MIC_PIPE format=s16le rate=44100 channels=1
set-default-sink testout
set-default-source testmic
PA
  HOME="$SONOPTRA_ENV_DIR" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --system=no -F "$SONOPTRA_ENV_DIR/pulse.pa" >"$SONOPTRA_ENV_DIR/pulse.log" 2>&1 &
  _sonoptra_pids+=($!)
  export PULSE_SERVER="unix:$SONOPTRA_ENV_DIR/pulse.sock"
  export SONOPTRA_NULL_MONITOR="testout.monitor"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  if ! pactl info >/dev/null 2>&1; then
    echo "the test sound server did not start:" >&2
    cat "$SONOPTRA_ENV_DIR/pulse.log" >&2
    return 1
  fi
}
