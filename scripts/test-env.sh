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
  # started side by side never share one. By default Xvfb resets itself
  # each time its last client leaves, and a client that connects during
  # that reset is turned away ("failed to open display"); tests that come
  # and go side by side hit that moment now and then, so it never resets.
  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$SONOPTRA_ENV_DIR/display" 2>"$SONOPTRA_ENV_DIR/xvfb.log" &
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
  local pulse=$!
  _sonoptra_pids+=("$pulse")
  export PULSE_SERVER="unix:$SONOPTRA_ENV_DIR/pulse.sock"
  export SONOPTRA_NULL_MONITOR="testout.monitor"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  if ! pactl info >/dev/null 2>&1; then
    echo "the test sound server did not start:" >&2
    cat "$SONOPTRA_ENV_DIR/pulse.log" >&2
    return 1
  fi
  _sonoptra_sound_server_real_time "$pulse"
}

# A desktop's sound server carries sound at real-time priority, its main
# thread (which passes a client's data and requests on to the output) as
# well as its output threads. The test server is started as an ordinary
# process and keeps real-time priority for its output thread at most, yet
# the tests' monitor recording keeps its sink's latency at 20 ms: data that
# the main thread passes on later than that is dropped, so on a busy machine
# the test server would lose sound that a desktop's would play. Every thread
# of the server that runs at an ordinary priority gets the lowest real-time
# one where this user may give it (root, an rtprio limit or CAP_SYS_NICE);
# the threads of a sink a test loads later inherit it from the main thread.
_sonoptra_sound_server_real_time() {
  local task refused=0
  for task in /proc/"$1"/task/*; do
    case $(chrt -p "${task##*/}" 2>/dev/null) in
      *SCHED_OTHER* | *SCHED_BATCH* | *SCHED_IDLE*) chrt -r -p 1 "${task##*/}" 2>/dev/null || refused=1 ;;
    esac
  done
  if [ "$refused" -ne 0 ]; then
    echo "the test sound server runs at ordinary priority: this user may not give it a real-time one" \
      "(root, an rtprio limit or CAP_SYS_NICE may), and on a busy machine it may lose sound" >&2
  fi
}
