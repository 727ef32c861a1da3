#!/usr/bin/env python3
"""A contact sheet of the shop's preview wearing each catalogue item, from the game's --screenshot:
    tools/models/contact_sheet.py BUILD/sword-duel OUT.png [--window 1280x720] [--crop X,Y,W,H] [--at 2]
Each item is put on in a save of its own (the rest of the gear as a new game has it) and the Shop
scene shot off screen; the frames are laid out 6 a row, labelled by their place in the catalogue
(the order of assets/Resources/EquipmentDataSetting.json), each cropped to the preview."""
import argparse
import json
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, '..', '..', 'assets')
KEYS = {'H': 'ItemID_Head', 'UB': 'ItemID_Upper_Body', 'LB': 'ItemID_Lower_Body', '1H': 'ItemID_One_Hand',
        '2H': 'ItemID_Two_Hand', 'SH': 'ItemID_Sheild'}


def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6), 'RGB or RGBA, 8 bits'
            channels = 3 if colour == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[x] for i in range(width) for x in range(i * channels, i * channels + 3)))
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b''.join(b'\x00' + r for r in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def save_wearing(path, item):
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'text')), "
               "int_value INTEGER, text_value TEXT) STRICT")
    db.execute('PRAGMA user_version = 1')
    key = KEYS[item[:2] if item[:2] in KEYS else item[:1]]
    db.execute("INSERT INTO settings VALUES (?, 'text', NULL, ?)", (key, item))
    if key == 'ItemID_Two_Hand':  # a two-hand weapon leaves the one hand empty
        db.execute("INSERT INTO settings VALUES ('ItemID_One_Hand', 'text', NULL, '')")
    db.commit()
    db.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('game')
    ap.add_argument('out')
    ap.add_argument('--window', default='1280x720')
    ap.add_argument('--crop', default='60,150,340,400', help='x,y,width,height of the preview in each frame')
    ap.add_argument('--at', default='2')
    ap.add_argument('--assets', default=ASSETS)
    args = ap.parse_args()
    items = json.load(open(os.path.join(args.assets, 'Resources', 'EquipmentDataSetting.json')))['itemID']
    tiles = []
    with tempfile.TemporaryDirectory() as tmp:
        for item in items:
            save, shot = os.path.join(tmp, item + '.db'), os.path.join(tmp, item + '.png')
            save_wearing(save, item)
            r = subprocess.run([args.game, '--headless', '--assets', args.assets, '--save', save, '--scene', 'Shop', '--window', args.window,
                                '--screenshot', shot, '--at', args.at], capture_output=True, text=True)
            if r.returncode != 0:
                sys.exit('%s: %s' % (item, r.stderr or r.stdout))
            cx, cy, cw, ch = (int(v) for v in args.crop.split(','))
            width, height, rows = read_png(shot)
            tiles.append((cw, ch, [r[cx * 3:(cx + cw) * 3] for r in rows[cy:cy + ch]]))
            print(item, file=sys.stderr)
    w, h = tiles[0][0], tiles[0][1]
    per_row = 6
    rows = []
    for start in range(0, len(tiles), per_row):
        group = tiles[start:start + per_row]
        for y in range(h):
            rows.append(b''.join(t[2][y] for t in group) + b'\x20\x20\x20' * (w * (per_row - len(group))))
    write_png(args.out, w * per_row, len(rows), rows)


main()
