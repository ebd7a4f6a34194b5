#!/usr/bin/env bash
# The program reaches an X server that comes up a moment after it starts,
# and without one it ends with an error instead of running with no window.
source "$(dirname "$0")/lib.sh"

install="$E2E_TMP/install"
mkdir -p "$install"
cp -r "$VEL_INSTALL_DIR/vel" "$VEL_INSTALL_DIR/magicvel40.txt" "$VEL_INSTALL_DIR/gfx" "$install/"

# A display number no server uses.
free_display() {
  local n
  for n in $(seq 200 299); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; return 0; }
  done
  return 1
}
n=$(free_display) || fail "no free display number"
export DISPLAY=":$n"

# --- no server at all: an error and an exit, not a program no one can see
(cd "$install" && exec ./vel >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
pid=$!
code=$(wait_exit "$pid" 30)
[ "$code" != "0" ] && [ "$code" != "timeout" ] || { cat "$E2E_TMP/err.txt"; fail "exit code $code without a server"; }

# --- the server starts a little after the program
(cd "$install" && exec ./vel >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt") &
pid=$!
sleep 0.3
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
XVFB_PID=$!
win=$(wait_window "Velloma") || { cat "$E2E_TMP/out.txt" "$E2E_TMP/err.txt"; fail "no window on a late server"; }
sleep 0.5
quit_program
echo PASS
