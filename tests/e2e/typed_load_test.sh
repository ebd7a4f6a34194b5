#!/usr/bin/env bash
# A six-layer file of another sheet size, loaded by its name typed into the
# load requester's name field, comes in at its own size, as a click on its
# row loads it: saved again under another name, the copy is 4096 x 1744
# and holds the drawing in the far corner, outside the 720 x 576 sheet the
# program started with. The pointer stays still after each click.
source "$(dirname "$0")/lib.sh"
start_x

install="$E2E_TMP/install"
anims="$install/Scratch/anims"
mkdir -p "$anims"
# big.KEL: 4096 x 1744, two pictures on layer A with a black block in the
# far corner, one blank picture on each other layer.
python3 - "$anims/big.KEL" <<'PY'
import struct, sys

W, H, THUMB = 4096, 1744, 90 * 18

# A picture as runs (count, value), packed in runs of at most 32767.
def packed(runs):
    out, merged = bytearray(), []
    for n, v in runs:
        if merged and merged[-1][1] == v:
            merged[-1][0] += n
        else:
            merged.append([n, v])
    for n, v in merged:
        while n:
            k = min(n, 32767)
            out += bytes([k >> 8, k & 255, v])
            n -= k
    return bytes(out)

def chunk(runs):
    p = packed(runs)
    return b"FRME" + struct.pack("<I", len(p)) + p

blank = [(W * H, 127)]
corner = [(W * (H - 100) + W - 200, 127)]
for y in range(80):
    corner += [(160, 0), (W - 160, 127)]
corner[-1] = (40 + W * 20, 127)

frames = [2, 1, 1, 1, 1, 1]
b = bytearray(b"V6LA") + struct.pack("<IIf", 0, 969, 12.5)
for n in frames:
    b += struct.pack("<IIII", 0, n - 1, 0, n - 1) + bytes([1, 0, 0]) + struct.pack("<f", 1.0)
b += struct.pack("<III", W, H, 0) + bytes([127]) * 6480
b += chunk(blank)
for n in frames:
    b += b"\0\0\0\0" * n
for L, n in enumerate(frames):
    for f in range(n):
        b += chunk(corner if L == 0 else blank)
for n in frames:
    for f in range(n):
        b += chunk([(THUMB, 127)])
b[4:8] = struct.pack("<I", len(b))
with open(sys.argv[1], "wb") as f:
    f.write(b)
PY
lay_out_install
launch


# Ctrl+O, the name typed into the name field, Return.
xdotool key --window "$win" ctrl+o
until_requester || fail "Ctrl+O did not show the requester"
keep_shot typed_load_requester
click_field 200 589
xdotool type --window "$win" --delay 40 "big.KEL"
xdotool key --window "$win" Return
wait_caption big.KEL || { cat "$E2E_TMP/out.txt"; fail "big.KEL not loaded: $(xdotool getwindowname "$win")"; }
# The caption names the file a tick before the screen shows the drawing.
shot_until_not "$win" "$shot" 790 4 "60,89,218" || fail "the requester is still shown"
keep_shot typed_load

# Saved again as bigcopy.KEL: Alt+S, the name field emptied and the name
# typed, Return.
xdotool key --window "$win" alt+s
until_requester || fail "Alt+S did not open Save as"
keep_shot typed_load_save
click_field 200 589
xdotool key --window "$win" --repeat 12 --delay 20 BackSpace
xdotool type --window "$win" --delay 40 "bigcopy"
xdotool key --window "$win" Return
wait_file "$anims/bigcopy.KEL" || { cat "$E2E_TMP/out.txt"; fail "nothing saved"; }
wait_caption bigcopy || fail "the save did not finish: $(xdotool getwindowname "$win")"

# The copy's sheet size, and its first picture of layer A decoded.
python3 - "$anims/bigcopy.KEL" <<'PY' || fail "the loaded animation is not the file's"
import struct, sys

b = open(sys.argv[1], "rb").read()
w, h = struct.unpack_from("<II", b, 154)
if (w, h) != (4096, 1744):
    sys.exit("the copy is %d x %d" % (w, h))
at = 166 + 6480
assert b[at:at + 4] == b"FRME", "no layout chunk"
at += 8 + struct.unpack_from("<I", b, at + 4)[0] + 4 * 7  # the layout, the clone flags
assert b[at:at + 4] == b"FRME", "no first picture"
n = struct.unpack_from("<I", b, at + 4)[0]
p, img = b[at + 8:at + 8 + n], bytearray()
for i in range(0, len(p), 3):
    img += bytes([p[i + 2]]) * (p[i] << 8 | p[i + 1])
if len(img) != w * h:
    sys.exit("the first picture holds %d pixels" % len(img))
if img[(h - 60) * w + w - 120] != 0:
    sys.exit("the drawing in the far corner is gone")
PY

quit_program
grep -q "Cannot load" "$E2E_TMP/out.txt" && fail "load reported an error"
echo "PASS"
