#!/usr/bin/env bash
# A load after a failed one, through the window: a six-layer file whose
# second picture is damaged is refused with a message, then a good file
# loads at once and its drawing shows on the sheet.
source "$(dirname "$0")/lib.sh"
start_x

install="$E2E_TMP/install"
mkdir -p "$install/Scratch/anims"
# good.KEL: 720 x 576, three pictures on layer A (a black block in the
# middle of each), one blank picture on each other layer; bad.KEL the same
# with picture 2's run one byte short.
python3 - "$install/Scratch/anims" <<'PY'
import struct, sys

W, H, THUMB = 720, 576, 90 * 18

def packed(img):
    out, i = bytearray(), 0
    while i < len(img):
        j = i
        while j < len(img) and img[j] == img[i] and j - i < 32767:
            j += 1
        out += bytes([(j - i) >> 8, (j - i) & 255, img[i]])
        i = j
    return bytes(out)

def chunk(img, cut=0):
    p = bytearray(packed(img))
    if cut:
        p[1] -= cut  # the first run one byte shorter: the picture decodes short
    return b"FRME" + struct.pack("<I", len(p)) + bytes(p)

def picture(block):
    img = bytearray([127]) * (W * H)
    if block:
        for y in range(188, 388):
            img[y * W + 260:y * W + 460] = bytes([0]) * 200
    return bytes(img)

def kel(bad):
    frames = [3, 1, 1, 1, 1, 1]
    b = bytearray(b"V6LA") + struct.pack("<IIf", 0, 969, 12.5)
    for n in frames:
        b += struct.pack("<IIII", 0, n - 1, 0, n - 1) + bytes([1, 0, 0]) + struct.pack("<f", 1.0)
    b += struct.pack("<III", W, H, 0) + bytes([127]) * 6480
    b += chunk(bytes([127]) * (W * H))
    for n in frames:
        b += b"\0\0\0\0" * n
    k = 0
    for L, n in enumerate(frames):
        for f in range(n):
            b += chunk(picture(L == 0), cut=1 if bad and k == 1 else 0)
            k += 1
    for n in frames:
        for f in range(n):
            b += chunk(bytes([127]) * THUMB)
    b[4:8] = struct.pack("<I", len(b))
    return bytes(b)

for name, bad in (("bad.KEL", True), ("good.KEL", False)):
    with open(sys.argv[1] + "/" + name, "wb") as f:
        f.write(kel(bad))
PY
lay_out_install
launch

# Opens the load requester, which opens in the project's anims folder, and
# clicks the folder's file number $1 (in the requester's order: bad.KEL,
# then good.KEL), found on the screen under the folder's row, then Load.
load_row() {
  local y
  key ctrl+o
  until_tree || fail "Ctrl+O did not show the requester"
  y=$(folder_row_y 800 "$1") || { keep_shot no_row; fail "no row $1 under the anims folder"; }
  click 200 "$y"
  click 32 568 # Load
}

load_row 1 # bad.KEL
# The error screen's warning sign.
shot_until "$win" "$shot" 272 530 "255,222,0" || fail "bad.KEL was not refused"
keep_shot load_refused
click 768 568 # OK
until_drawing || fail "the error screen did not close"

load_row 2 # good.KEL
loaded() { case "$(xdotool getwindowname "$win")" in good.KEL*) return 0 ;; esac; return 1; }
for _ in $(seq 50); do loaded && break; nudge; done
loaded || fail "good.KEL not loaded: $(xdotool getwindowname "$win")"
# The block lies under the middle of the sheet, which the window centres.
# The caption changes a tick before the requester goes, and the requester is
# not paper white at (400, 300) either: first its title bar gone from
# (790, 4), then the block's black there (the sheet before the load is white).
shot_until_not "$win" "$shot" 790 4 "60,89,218" || fail "the requester stayed after good.KEL loaded"
shot_until "$win" "$shot" 400 300 "0,0,0" || fail "the good file's drawing does not show"
keep_shot load_after_failure

quit_program
grep -q "Cannot load .*bad.KEL\]: bad picture" "$E2E_TMP/out.txt" || fail "no reason for bad.KEL"
grep "Cannot load" "$E2E_TMP/out.txt" | grep -v "bad.KEL" && fail "the good file was refused"
echo "PASS"
