#!/usr/bin/env python3
"""Writes a PNG's pixels into a C++ source as a _NET_WM_ICON property: width, height, then one
0xAARRGGBB word per pixel, row by row. 8-bit palette, RGB or RGBA images, not interlaced.

icon_pixels.py INPUT.png OUTPUT.cpp
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise SystemExit(f'{path}: not a PNG')
    pos, chunks = 8, {}
    idat = b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IDAT':
            idat += body
        else:
            chunks[kind] = body
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', chunks[b'IHDR'])
    channels = {3: 1, 2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise SystemExit(f'{path}: only 8-bit palette, RGB or RGBA images without interlace')
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                best = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + best) & 0xFF
        rows.append(line)
        previous = line
    palette = chunks.get(b'PLTE', b'')
    alpha = chunks.get(b'tRNS', b'')
    pixels = []
    for line in rows:
        for x in range(width):
            if colour == 3:
                index = line[x]
                r, g, b = palette[3 * index:3 * index + 3]
                a = alpha[index] if index < len(alpha) else 255
            elif colour == 2:
                r, g, b = line[3 * x:3 * x + 3]
                a = 255
            else:
                r, g, b, a = line[4 * x:4 * x + 4]
            pixels.append((a << 24) | (r << 16) | (g << 8) | b)
    return width, height, pixels


def main():
    source, output = sys.argv[1], sys.argv[2]
    width, height, pixels = read_png(source)
    words = [width, height] + pixels
    lines = []
    for i in range(0, len(words), 8):
        lines.append('    ' + ' '.join(f'0x{w:08X},' for w in words[i:i + 8]))
    text = (f'// Generated from {source} by icon_pixels.py.\n'
            '#include "window_icon_pixels.h"\n\n'
            'namespace {\n'
            f'const std::uint32_t kIcon[{len(words)}] = {{\n' + '\n'.join(lines) + '\n};\n'
            '}  // namespace\n\n'
            'std::span<const std::uint32_t> WindowIconPixels() { return kIcon; }\n')
    with open(output, 'w') as out:
        out.write(text)


main()
