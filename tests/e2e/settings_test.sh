#!/usr/bin/env bash
# The settings file of the real program under Xvfb: a first start takes the
# factory settings and leaves them in vel_pro.cfg at exit; a setting changed
# in that file is there again after a restart; a damaged file gives the
# factory settings without harm.
source "$(dirname "$0")/lib.sh"
start_x

lay_out_install
cfg="$install/vel_pro.cfg"
message="Could not load config... loading factory settings"

# Starts the program, quits it through F12 and Y, and checks the exit code.
run_and_quit() {
  launch
  xdotool mousemove --window "$win" 400 300
  sleep 0.2
  quit_program
}

# The byte at offset $1 of the settings file, in decimal.
byte_at() { od -An -tu1 -j "$1" -N1 "$cfg" | tr -d ' '; }
set_byte() { printf "\\x$(printf %02x "$2")" | dd of="$cfg" bs=1 seek="$1" conv=notrunc 2>/dev/null; }

# --- first start: factory settings, written back at exit
run_and_quit
grep -q "$message" "$E2E_TMP/out.txt" || fail "no factory message on a first start"
[ "$(stat -c %s "$cfg")" = "4944" ] || fail "settings file size $(stat -c %s "$cfg")"
[ "$(head -c 4 "$cfg")" = "VELC" ] || fail "settings magic"
[ "$(byte_at 4943)" = "1" ] || fail "X-strip timing of the factory settings"
[ "$(byte_at 4904)" = "154" ] || fail "layout ink of the factory settings"
ls "$install" | grep -q "factory" && fail "a factory file was left in the installation"

# --- a changed setting survives a restart: X-strip timing off, the marking
# menu switch on, single function 11 = 37 (Undo)
set_byte 4943 0
set_byte 3780 1
set_byte $((2712 + 44)) 37
run_and_quit
grep -q "$message" "$E2E_TMP/out.txt" && fail "the settings file was not read"
[ "$(byte_at 4943)" = "0" ] || fail "X-strip timing came back"
[ "$(byte_at 3780)" = "1" ] || fail "marking-menu switch lost"
[ "$(byte_at $((2712 + 44)))" = "37" ] || fail "single function lost"

# --- a damaged file: the factory settings, and a whole file again at exit
head -c 3000 "$cfg" >"$cfg.cut" && mv "$cfg.cut" "$cfg"
run_and_quit
[ "$(stat -c %s "$cfg")" = "4944" ] || fail "a cut file was not written whole again"
printf 'not a settings file at all' >"$cfg"
run_and_quit
grep -q "$message" "$E2E_TMP/out.txt" || fail "no message for a stranger file"
[ "$(byte_at 4943)" = "1" ] || fail "factory settings after a stranger file"

echo "settings: all checks passed"
