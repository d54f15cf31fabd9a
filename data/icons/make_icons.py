#!/usr/bin/env python3
"""Draws the program's icon: a response map of a tuning curve (cells coloured by response,
strongest in a V about the characteristic frequency) under a tone envelope (rise, tone, fall).

Writes kalomedrix.svg and, with ImageMagick's own drawing (no SVG reader needed),
kalomedrix-48.png and kalomedrix-256.png from the same shapes. Run it in this folder after a
change and commit all three files."""
import subprocess

COLS, ROWS = 8, 6
X0, Y0, W, H = 24, 80, 208, 144
PALETTE = ['#1d3a6e', '#2f6db5', '#3fa7c9', '#7fd3a0', '#f2d45c', '#f08a3c', '#d9402b']
CF = 3.5
ENVELOPE = [(28, 62), (64, 62), (92, 24), (164, 24), (192, 62), (228, 62)]


def cells():
    cw, ch = W / COLS, H / ROWS
    for r in range(ROWS):  # the top row is the loudest
        level = ROWS - 1 - r
        for c in range(COLS):
            drive = level - abs(c - CF) * 1.2 + 0.5
            colour = PALETTE[max(0, min(len(PALETTE) - 1, int(round(drive))))]
            yield X0 + c * cw, Y0 + r * ch, cw - 2, ch - 2, colour


def svg():
    rects = '\n'.join(f'    <rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" '
                      f'fill="{c}"/>' for x, y, w, h, c in cells())
    path = ' L '.join(f'{x} {y}' for x, y in ENVELOPE)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <title>Kalomedrix</title>
  <rect x="8" y="8" width="240" height="240" rx="28" fill="#f4f6f9" stroke="#1d3a6e" stroke-width="6"/>
  <g>
{rects}
  </g>
  <path d="M {path}" fill="none" stroke="#d9402b" stroke-width="9" stroke-linejoin="round" stroke-linecap="round"/>
</svg>
'''


def mvg():
    lines = ['stroke #1d3a6e', 'stroke-width 6', 'fill #f4f6f9',
             'roundrectangle 8,8 248,248 28,28', 'stroke none']
    for x, y, w, h, c in cells():
        lines += [f'fill {c}', f'rectangle {x:.1f},{y:.1f} {x + w:.1f},{y + h:.1f}']
    lines += ['fill none', 'stroke #d9402b', 'stroke-width 9', 'stroke-linejoin round',
              'stroke-linecap round',
              'polyline ' + ' '.join(f'{x},{y}' for x, y in ENVELOPE)]
    return '\n'.join(lines)


if __name__ == '__main__':
    with open('kalomedrix.svg', 'w') as f:
        f.write(svg())
    for size in (48, 256):
        subprocess.run(['convert', '-size', '256x256', 'xc:none', '-draw', mvg(),
                        '-resize', f'{size}x{size}', '-strip', f'PNG32:kalomedrix-{size}.png'],
                       check=True)
