# Shared helpers of the end-to-end scripts: a private X server, an
# installation folder laid out in a temporary place, and waits with limits.
set -euo pipefail

E2E_TMP=$(mktemp -d /tmp/vel_e2e.XXXXXX)

# Leaks of our own code are checked by the in-process tests; the real binary
# loads system plugins (audio, X) that are unloaded before exit, and what
# they keep cannot be told apart from ours here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
XVFB_PID=""

e2e_cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# A busy X server can turn a new connection away for a moment, so the X
# tools try again when they could not connect; any other failure stands.
x_retry() {
  local i code err="$E2E_TMP/x_retry.$BASHPID.err"
  for i in 1 2 3 4 5 6 7 8 9 10; do
    code=0
    command "$@" 2>"$err" || code=$?
    [ "$code" -ne 0 ] && grep -qi "open display\|open X server" "$err" || break
    sleep 0.2
  done
  cat "$err" >&2
  rm -f "$err"
  return "$code"
}
xdotool() { x_retry xdotool "$@"; }
import() { x_retry import "$@"; }

# Starts Xvfb on a free display (of size $1, 1280x1024 when not given) and
# exports DISPLAY.
start_x() {
  local fdfile="$E2E_TMP/display" size="${1:-1280x1024}"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fdfile" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
  done
  [ -s "$fdfile" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fdfile")"
}

# Waits for a window whose title contains $1; prints its id.
wait_window() {
  local id=""
  for _ in $(seq 600); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Waits up to $2 seconds for pid $1 to end; prints its exit code.
wait_exit() {
  local pid=$1 limit=$2 i
  for i in $(seq $((limit * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && echo 0 || echo $?
      return 0
    fi
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  echo timeout
}

# The colour of pixel ($2,$3) of image $1 as "r,g,b" (0..255).
pixel() {
  convert "$1" -depth 8 -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# The close box: the request is noticed after the event that carried it, and
# acted on at the next input event, so the pointer moves a little after it.
close_window() {
  x_retry "$X_SEND_CLOSE" "$1"
  for i in 1 2 3 4 5; do
    sleep 0.1
    xdotool mousemove --window "$1" $((100 + i)) 100 2>/dev/null || true
  done
}

# Takes screenshots of window $1 into $2 until pixel ($3,$4) shows colour $5
# (or for about 15 s on a slow machine); the last shot stays in $2.
shot_until() {
  local i
  for i in $(seq 150); do
    import -window "$1" "$2" 2>/dev/null || true
    [ -s "$2" ] && [ "$(pixel "$2" "$3" "$4")" = "$5" ] && return 0
    sleep 0.1
  done
  return 1
}

# Takes screenshots until pixels ($3,$4) and ($5,$6) differ.
shot_until_differ() {
  local i
  for i in $(seq 150); do
    import -window "$1" "$2" 2>/dev/null || true
    [ -s "$2" ] && [ "$(pixel "$2" "$3" "$4")" != "$(pixel "$2" "$5" "$6")" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to about 15 s for a line matching the grep pattern $2 in file $1.
wait_line() {
  local i
  for i in $(seq 150); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Lays out an installation folder of its own under $E2E_TMP/install and
# starts the program there with the given arguments; sets install, pid and
# win (the program's window). Its output goes to out.txt and err.txt.
start_program() {
  install="$E2E_TMP/install"
  mkdir -p "$install"
  cp -r "$VEL_INSTALL_DIR/vel" "$VEL_INSTALL_DIR/magicvel40.txt" "$VEL_INSTALL_DIR/gfx" "$install/"
  (cd "$install" && exec ./vel "$@" >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
  pid=$!
  win=$(wait_window "Velloma") || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "no window"; }
  sleep 0.5
}

# Quits the program started by start_program through F12 and Y, and checks
# that it ends with exit code 0.
quit_program() {
  local i code
  xdotool key --window "$win" F12
  sleep 0.3
  xdotool key --window "$win" y
  for i in 1 2 3; do
    sleep 0.1
    xdotool mousemove --window "$win" $((300 + i)) 300 2>/dev/null || true
  done
  code=$(wait_exit "$pid" 20)
  [ "$code" = "0" ] || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "exit code $code"; }
}
