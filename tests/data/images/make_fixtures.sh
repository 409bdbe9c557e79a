#!/usr/bin/env bash
# Remakes the image fixtures of the resource tests (ImageMagick 6 `convert`
# and python3; neither is needed to build or run the tests).
#
# The picture: 16 x 12 (16 x 16 for DDS), white, red in the top-left 8 x 6 quarter, blue in
# the bottom-right one, so that every format shows which way up it reads.
set -euo pipefail
cd "$(dirname "$0")"
CONVERT=${CONVERT:-/usr/bin/convert}
PIC=(-size 16x12 xc:white -fill red -draw "rectangle 0,0 7,5" -fill blue -draw "rectangle 8,6 15,11")
# The DDS writer makes mips of power-of-two sides only: the same picture 16 x 16.
PIC16=(-size 16x16 xc:white -fill red -draw "rectangle 0,0 7,7" -fill blue -draw "rectangle 8,8 15,15")

# TGA: true colour, grey, colour-mapped, run-length, stored top row first
# (the writer marks its rows bottom-up without storing them so otherwise).
"$CONVERT" "${PIC[@]}" -type TrueColor -compress None -orient TopLeft picture24.tga
"$CONVERT" "${PIC[@]}" -colorspace Gray -type Grayscale -compress None -orient TopLeft grey8.tga
"$CONVERT" "${PIC[@]}" -type Palette -compress None -orient TopLeft mapped8.tga
"$CONVERT" "${PIC[@]}" -type TrueColor -compress RLE -orient TopLeft picture24rle.tga

# JPEG: colour, grey, progressive, and a 1024 x 1024 colour picture.
"$CONVERT" "${PIC[@]}" -quality 95 -sampling-factor 1x1 picture.jpg
"$CONVERT" "${PIC[@]}" -colorspace Gray -quality 95 grey.jpg
"$CONVERT" "${PIC[@]}" -quality 95 -sampling-factor 1x1 -interlace Plane progressive.jpg
"$CONVERT" -size 1024x1024 gradient:red-blue -fill white -draw "circle 512,512 512,200" -quality 90 big1024.jpg

# BMP: 8-bit palettised, 24-bit, 32-bit with an alpha mask, and a top-down 24-bit file.
"$CONVERT" "${PIC[@]}" -type TrueColor BMP3:picture24.bmp
"$CONVERT" "${PIC[@]}" -alpha set -channel A -fx "i<4?0:1" +channel -type TrueColorAlpha BMP:picture32.bmp
python3 - <<'PY'
import struct
b = bytearray(open("picture24.bmp", "rb").read())
offset = struct.unpack_from("<I", b, 10)[0]
w, h = struct.unpack_from("<ii", b, 18)
row = (w * 3 + 3) // 4 * 4
rows = [b[offset + i * row: offset + (i + 1) * row] for i in range(h)]
b[offset:offset + row * h] = b"".join(reversed(rows))
struct.pack_into("<i", b, 22, -h)
open("topdown24.bmp", "wb").write(b)
# The 8-bit palettised file from the same texels (the writer picks 4 bits
# for so few colours): a 256-entry palette of the colours met, in order.
src = open("picture24.bmp", "rb").read()
texels = [bytes(src[offset + y * row + 3 * x: offset + y * row + 3 * x + 3]) for y in range(h) for x in range(w)]
palette = list(dict.fromkeys(texels))
irow = (w + 3) // 4 * 4
pixels = b"".join(bytes(palette.index(t) for t in texels[y * w:(y + 1) * w]) + bytes(irow - w) for y in range(h))
pal = b"".join(t + b"\0" for t in palette) + bytes(4 * (256 - len(palette)))
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
head = struct.pack("<2sIHHI", b"BM", 14 + 40 + 1024 + len(pixels), 0, 0, 14 + 40 + 1024)
open("picture8.bmp", "wb").write(head + info + pal + pixels)
PY

# DDS: DXT1 and DXT5, with and without mips; DXT3 from hand-made blocks.
"$CONVERT" "${PIC16[@]}" -define dds:compression=dxt1 -define dds:mipmaps=0 picture_dxt1.dds
"$CONVERT" "${PIC16[@]}" -define dds:compression=dxt1 -define dds:mipmaps=4 picture_dxt1_mips.dds
"$CONVERT" "${PIC16[@]}" -alpha set -define dds:compression=dxt5 -define dds:mipmaps=0 picture_dxt5.dds
"$CONVERT" "${PIC16[@]}" -alpha set -define dds:compression=dxt5 -define dds:mipmaps=4 picture_dxt5_mips.dds
python3 - <<'PY'
import struct
# 8 x 4 texels, two blocks: a red block with alpha rows 0, 5, 10, 15 and a
# blue opaque one. Colours in 5:6:5, red in the top bits.
def block(alpha_rows, c0):
    alpha = b"".join(struct.pack("<H", a * 0x1111) for a in alpha_rows)
    return alpha + struct.pack("<HH", c0, 0) + bytes(4)
data = block([0, 5, 10, 15], 0xF800) + block([15, 15, 15, 15], 0x001F)
header = bytearray(124)
struct.pack_into("<IIIIIII", header, 0, 124, 0x000A1007, 4, 8, len(data), 0, 1)
struct.pack_into("<II4s", header, 72, 32, 4, b"DXT3")
struct.pack_into("<I", header, 104, 0x1000)
open("hand_dxt3.dds", "wb").write(b"DDS " + header + data)
PY
ls -l
