# What every model is made of: the fighters' bodies (read from their templates' part trees, so the
# bones sit where the parts rest) and the 30 catalogue items. Pure Python: lists of Pieces.
import json
import math
import os

from shapes import (Piece, box, ellipsoid, extrude, hex_color, horn, lathe, loft, mirrored_x, outward, rotated,
                    translated)

C = hex_color
PARTS = ('Hips', 'Torso', 'Head', 'ArmL', 'ArmR', 'ShieldHand', 'SwordHand', 'LegL', 'LegR')


def two_sided(p):
    """Adds the back of an open surface (its own vertices, so each side keeps its normals)."""
    n = len(p.verts)
    p.verts = p.verts + p.verts
    p.faces = p.faces + [tuple(i + n for i in f[::-1]) for f in p.faces]
    return p


def part_rests(template_path):
    """Each part's rest position in the fighter's own space (its root's), from the template."""
    with open(template_path) as f:
        root = json.load(f)
    rests = {}

    def walk(o, origin):
        p = o.get('position', [0, 0, 0])
        here = (origin[0] + p[0], origin[1] + p[1], origin[2] + p[2])
        if o.get('name') in PARTS and o is not root:
            rests[o['name']] = here
        for c in o.get('children', []):
            walk(c, here)

    walk(root, (0, 0, 0))
    missing = [p for p in PARTS if p not in rests]
    if missing:
        raise SystemExit('%s: no part %s' % (template_path, ', '.join(missing)))
    return rests


# ---------------------------------------------------------------------------------------------
# The body: anatomy around the parts. `look` holds the fighter's colours and build.

def body(rests, look):
    pieces = []
    s = look.get('build', 1.0)
    hips, torso, head = rests['Hips'], rests['Torso'], rests['Head']
    skin, hair = look['skin'], look['hair']
    under, boots, cloth = look['under'], look['boots'], look['cloth']

    # Pelvis and belly, chest and shoulders: two lathes with a waist between.
    pieces.append(lathe([(-0.12, 0.0, 0.0), (-0.1, 0.11 * s, 0.08), (-0.04, 0.15 * s, 0.1), (0.04, 0.145 * s, 0.095),
                         (0.1, 0.13 * s, 0.088), (0.14, 0.0, 0.0)], 16, hips, 'y', 0.2, 'Hips', under))
    t = torso
    pieces.append(lathe([(-0.02, 0.0, 0.0), (0.0, 0.128 * s, 0.088), (0.12, 0.135 * s, 0.092), (0.28, 0.17 * s, 0.105),
                         (0.4, 0.185 * s, 0.11), (0.48, 0.17 * s, 0.1), (0.54, 0.11 * s, 0.075), (0.57, 0.0, 0.0)],
                        18, t, 'y', 0.25, 'Torso', under, flare_front=0.12))
    # Neck, head, jaw, nose, brow, ears, eyes, hair.
    h = head
    pieces.append(lathe([(-0.1, 0.0, 0.0), (-0.09, 0.05, 0.048), (0.0, 0.045, 0.045), (0.06, 0.048, 0.05),
                         (0.08, 0.0, 0.0)], 12, h, 'y', 0, 'Head', skin))
    hc = (h[0], h[1] + 0.13, h[2] + 0.005)
    pieces.append(ellipsoid(hc, (0.092, 0.112, 0.102), 'Head', skin, 14, 10))
    pieces.append(ellipsoid((h[0], h[1] + 0.075, h[2] + 0.035), (0.074, 0.05, 0.072), 'Head', skin, 12, 6))
    pieces.append(ellipsoid((h[0], h[1] + 0.03, h[2] + 0.07), (0.028, 0.022, 0.03), 'Head', skin, 8, 5))  # chin
    pieces.append(rotated(ellipsoid((h[0], h[1] + 0.125, h[2] + 0.105), (0.015, 0.03, 0.022), 'Head', skin, 8, 5),
                          'x', -12, (h[0], h[1] + 0.125, h[2] + 0.105)))  # nose
    pieces.append(ellipsoid((h[0], h[1] + 0.162, h[2] + 0.085), (0.078, 0.016, 0.028), 'Head', look.get('brow', hair), 12, 4))
    for side in (-1, 1):
        pieces.append(ellipsoid((h[0] + side * 0.036, h[1] + 0.142, h[2] + 0.093), (0.014, 0.01, 0.008), 'Head',
                                C('#1A1512'), 8, 4))
        pieces.append(ellipsoid((h[0] + side * 0.092, h[1] + 0.125, h[2] - 0.005), (0.014, 0.028, 0.02), 'Head', skin, 8, 4))
    pieces.append(ellipsoid((h[0], h[1] + 0.168, h[2] - 0.012), (0.099, 0.085, 0.106), 'Head', hair, 14, 8))
    pieces.append(ellipsoid((h[0], h[1] + 0.11, h[2] - 0.06), (0.088, 0.09, 0.06), 'Head', hair, 12, 6))
    if look.get('beard'):
        pieces.append(ellipsoid((h[0], h[1] + 0.05, h[2] + 0.065), (0.07, 0.05, 0.04), 'Head', hair, 12, 6))

    # Arms: shoulder, upper arm, elbow, forearm, gauntlet round the grip.
    for arm, hand, side in (('ArmL', 'ShieldHand', -1), ('ArmR', 'SwordHand', 1)):
        a, w = rests[arm], rests[hand]
        length = a[1] - w[1]
        pieces.append(ellipsoid((a[0] - side * 0.012, a[1] - 0.02, a[2]), (0.064 * s, 0.058, 0.062), arm, look['shoulder'], 14, 8))
        pieces.append(lathe([(0.02, 0.0, 0.0), (0.01, 0.056 * s, 0.058), (-length * 0.2, 0.06 * s, 0.058), (-length * 0.42, 0.05, 0.05),
                             (-length * 0.5, 0.046, 0.047), (-length * 0.56, 0.0, 0.0)], 14, a, 'y', 0, arm, under))
        pieces.append(ellipsoid((a[0], a[1] - length * 0.5, a[2] - 0.006), (0.047, 0.042, 0.049), arm, look['elbow'], 12, 6))
        pieces.append(lathe([(-length * 0.46, 0.0, 0.0), (-length * 0.5, 0.048, 0.049), (-length * 0.64, 0.054, 0.052),
                             (-length * 0.86, 0.042, 0.04), (-length * 0.92, 0.0, 0.0)], 14, a, 'y', 0, arm, under))
        # The gauntlet: a flared cuff and a closed fist round the grip (the grip runs along z).
        g = look['gauntlet']
        pieces.append(lathe([(0.02, 0.0, 0.0), (0.03, 0.04, 0.04), (0.09, 0.052, 0.05), (0.1, 0.0, 0.0)], 12, w, 'y', 0, hand, g))
        pieces.append(lathe([(-0.055, 0.0, 0.0), (-0.05, 0.028, 0.03), (0.0, 0.04, 0.045), (0.05, 0.03, 0.04),
                             (0.055, 0.0, 0.0)], 10, (w[0], w[1] - 0.005, w[2]), 'z', 0.5, hand, g))
        pieces.append(ellipsoid((w[0] + side * -0.032, w[1] + 0.005, w[2] + 0.025), (0.016, 0.022, 0.018), hand, g, 8, 4))  # thumb

    # Legs: thigh, knee, shin with a calf, boot with a foot.
    for leg in ('LegL', 'LegR'):
        l = rests[leg]
        pieces.append(lathe([(0.04, 0.0, 0.0), (0.02, 0.078 * s, 0.08), (-0.2, 0.07 * s, 0.072), (-0.4, 0.05, 0.052),
                             (-0.44, 0.0, 0.0)], 12, l, 'y', 0, leg, look['legs']))
        pieces.append(ellipsoid((l[0], l[1] - 0.43, l[2] + 0.012), (0.052, 0.05, 0.055), leg, look['knee']))
        pieces.append(lathe([(-0.42, 0.0, 0.0), (-0.45, 0.05, 0.05), (-0.56, 0.055, 0.06), (-0.72, 0.042, 0.042),
                             (-0.74, 0.0, 0.0)], 12, l, 'y', 0, leg, look['legs']))
        pieces.append(lathe([(-0.6, 0.0, 0.0), (-0.62, 0.056, 0.058), (-0.8, 0.052, 0.054), (-0.9, 0.055, 0.06),
                             (-0.935, 0.0, 0.0)], 12, l, 'y', 0, leg, boots))
        pieces.append(lathe([(-0.03, 0.0, 0.0), (-0.02, 0.05, 0.045), (0.08, 0.055, 0.045), (0.16, 0.045, 0.035),
                             (0.19, 0.0, 0.0)], 10, (l[0], l[1] - 0.895, l[2] + 0.0), 'z', 0.5, leg, boots))
    # Belt.
    pieces.append(lathe([(0.07, 0.0, 0.0), (0.075, 0.152 * s, 0.102), (0.115, 0.152 * s, 0.102), (0.12, 0.0, 0.0)],
                        18, hips, 'y', 0.3, 'Hips', look['belt']))
    return pieces


# ---------------------------------------------------------------------------------------------
# Items. Each in the space of the part it is worn on (the game's piece objects are children of
# that part), so a helm's origin is the Head part's.

GOLD = C('#D4AF37', 1.0)
STEEL = C('#C4CBD3', 1.0)
IRON = C('#7A8189', 0.7)
DARK = C('#1A1C20')
LEATHER = C('#7A5230')
DARK_LEATHER = C('#4E3420')
WOOD = C('#6B4A2B')
BLUE = C('#2F5BBF')
RED = C('#A3201D', 0.3)


def dome(r, height, bone, color, rim=0.0, segments=18, base=0.06, flare=0.0, squash=1.0):
    """A helm's bowl: from its rim at `base` above the head's origin up to its crown."""
    prof = [(base - 0.005, 0.0, 0.0), (base, r + flare, (r + flare) * 1.04 * squash)]
    for k in range(1, 7):
        a = k / 6 * math.pi / 2
        prof.append((base + 0.02 + (height - 0.02) * math.sin(a), r * math.cos(a) + 0.0005, r * 1.04 * math.cos(a) * squash + 0.0005))
    prof[-1] = (prof[-1][0], 0.0, 0.0)
    return lathe(prof, segments, (0, 0, 0.005), 'y', 0, bone, color)


def helm(item):
    b = 'Head'
    p = []
    if item == 'H0001':  # Leather Cap: a soft cap with a turned-up band and ear flaps
        p.append(dome(0.104, 0.14, b, LEATHER, base=0.13))
        p.append(lathe([(0.12, 0.0, 0.0), (0.125, 0.108, 0.112), (0.16, 0.11, 0.114), (0.165, 0.0, 0.0)], 18, (0, 0, 0.005), 'y', 0, b, DARK_LEATHER))
        for side in (-1, 1):
            p.append(ellipsoid((side * 0.098, 0.1, -0.005), (0.018, 0.05, 0.04), b, LEATHER, 8, 5))
    elif item == 'H0002':  # Iron Helm: a pointed spangenhelm with a nasal bar
        prof = [(0.085, 0.0, 0.0), (0.09, 0.112, 0.118), (0.15, 0.112, 0.118), (0.22, 0.09, 0.095), (0.28, 0.05, 0.052),
                (0.33, 0.008, 0.008), (0.335, 0.0, 0.0)]
        p.append(lathe(prof, 16, (0, 0, 0.005), 'y', 0, b, IRON))
        p.append(lathe([(0.08, 0.0, 0.0), (0.085, 0.118, 0.124), (0.115, 0.118, 0.124), (0.12, 0.0, 0.0)], 16, (0, 0, 0.005), 'y', 0, b, C('#555B62', 0.7)))
        p.append(box((0, 0.1, 0.124), (0.026, 0.11, 0.014), b, C('#555B62', 0.7), True))
        for k in range(4):  # the bowl's ribs
            a = k * math.pi / 2 + math.pi / 4
            p.append(rotated(box((0, 0.2, 0.11), (0.012, 0.16, 0.012), b, C('#555B62', 0.7)), 'y', math.degrees(a), (0, 0, 0.005)))
    elif item == 'H0003':  # Steel Helm: a kettle hat with a wide brim and cheek guards
        p.append(dome(0.112, 0.18, b, STEEL, base=0.12))
        p.append(lathe([(0.1, 0.0, 0.0), (0.105, 0.19, 0.2), (0.125, 0.17, 0.18), (0.14, 0.0, 0.0)], 20, (0, 0, 0.005), 'y', 0, b, STEEL))
        p.append(box((0, 0.3, 0.0), (0.02, 0.02, 0.2), b, C('#858D96', 1.0), True))  # comb
        for side in (-1, 1):
            p.append(rotated(box((side * 0.1, 0.06, 0.03), (0.018, 0.1, 0.09), b, STEEL, True), 'y', side * -12, (side * 0.1, 0.06, 0.03)))
    elif item == 'H0004':  # Knight Helm: a great helm with an eye slit and a blue crest
        prof = [(-0.03, 0.0, 0.0), (-0.025, 0.118, 0.124), (0.05, 0.124, 0.13), (0.2, 0.124, 0.13), (0.27, 0.11, 0.118),
                (0.31, 0.06, 0.065), (0.32, 0.0, 0.0)]
        p.append(lathe(prof, 20, (0, 0, 0.005), 'y', 0.55, b, C('#E2E6EA', 1.0)))
        p.append(box((0, 0.155, 0.128), (0.2, 0.024, 0.02), b, DARK))  # eye slit
        p.append(box((0, 0.07, 0.13), (0.03, 0.14, 0.02), b, GOLD, True))  # the cross on the face
        p.append(box((0, 0.12, 0.13), (0.12, 0.025, 0.02), b, GOLD, True))
        p.append(lathe([(0.2, 0.0, 0.0), (0.205, 0.127, 0.133), (0.225, 0.127, 0.133), (0.23, 0.0, 0.0)], 20, (0, 0, 0.005), 'y', 0.55, b, GOLD))
        crest = extrude([(-0.16, 0.0), (0.12, 0.0), (0.1, 0.08), (0.02, 0.14), (-0.1, 0.16), (-0.2, 0.08)], 0.03,
                        (0, 0, 0), b, BLUE, 'xy', 0, True)
        p.append(translated(rotated(crest, 'y', -90), (0, 0.3, 0.0)))
    elif item == 'H0005':  # Dragon Helm: a crimson great helm with horns, a gold crest and brow
        prof = [(-0.04, 0.0, 0.0), (-0.035, 0.12, 0.13), (0.05, 0.128, 0.136), (0.2, 0.126, 0.134), (0.28, 0.1, 0.11),
                (0.33, 0.04, 0.05), (0.34, 0.0, 0.0)]
        p.append(lathe(prof, 20, (0, 0, 0.005), 'y', 0.4, b, RED))
        p.append(box((0, 0.15, 0.132), (0.2, 0.03, 0.02), b, C('#140A0A')))
        p.append(rotated(box((0, 0.185, 0.128), (0.24, 0.03, 0.03), b, GOLD, True), 'x', -8, (0, 0.185, 0.128)))  # brow
        fin = extrude([(-0.2, 0.0), (0.16, 0.0), (0.12, 0.05), (0.0, 0.08), (-0.1, 0.12), (-0.14, 0.2), (-0.2, 0.1)], 0.02,
                      (0, 0, 0), b, GOLD, 'xy', 0, False)
        p.append(translated(rotated(fin, 'y', -90), (0, 0.31, 0.0)))
        for side in (-1, 1):
            p.append(outward(horn((side * 0.11, 0.22, 0.02), (side * 0.8, 0.45, -0.1), 0.22, 0.035, b, C('#E8DFC8', 0.2), 10, 8,
                                  (side * -0.3, 0.5, -0.5))))
    return p


def cuirass(bone, color, length=0.6, width=0.2, depth=0.13, squareness=0.4, ridges=0, ridge_depth=0.006, flare=0.1,
            segments=20, hem=0.0):
    prof = [(-0.04 - hem, 0.0, 0.0), (-0.03 - hem, width * 0.92 + hem * 0.3, depth * 0.95 + hem * 0.2)]
    n = max(ridges, 6)
    for k in range(n + 1):
        y = -0.02 + (length - 0.02) * k / n
        # Narrow at the waist, broad at the chest, in to the neck.
        u = k / n
        w = width * (0.86 + 0.2 * math.sin(min(u * 1.2, 1.0) * math.pi * 0.55)) * (1 - 0.35 * max(0, u - 0.85) / 0.15)
        d = depth * (0.9 + 0.12 * math.sin(u * math.pi * 0.8))
        if ridges and k % 2 == 1:
            w += ridge_depth
            d += ridge_depth
        prof.append((y, w, d))
    prof.append((length + 0.01, 0.07, 0.05))
    prof.append((length + 0.015, 0.0, 0.0))
    return lathe(prof, segments, (0, 0, 0), 'y', squareness, bone, color, flare_front=flare)


def pauldron(side, color, r=0.11, lames=1, bone='Torso', spikes=None):
    out = []
    for k in range(lames):
        rr = r - k * 0.012
        prof = [(-0.01, 0.0, 0.0), (0.0, rr, rr * 0.95)]
        for j in range(1, 5):
            a = j / 4 * math.pi / 2
            prof.append((rr * 0.8 * math.sin(a), rr * math.cos(a) + 0.001, rr * 0.95 * math.cos(a) + 0.001))
        prof[-1] = (prof[-1][0], 0.0, 0.0)
        out.append(lathe(prof, 14, (side * (0.27 + k * 0.01), 0.5 - k * 0.055, 0.0), 'y', 0, bone, color))
    if spikes:
        out.append(outward(horn((side * 0.3, 0.56, 0.0), (side * 0.5, 0.85, 0.0), 0.14, 0.03, bone, spikes, 8, 5, (0, 0.2, 0))))
    return out


def body_armour(item):
    b = 'Torso'
    p = []
    if item == 'UB0001':  # Padded Tunic: quilted cloth, belted, a skirt to the thigh
        p.append(cuirass(b, C('#7D4F35'), width=0.185, depth=0.12, squareness=0.15, ridges=10, ridge_depth=0.004, flare=0.08, hem=0.12))
        p.append(lathe([(0.015, 0.0, 0.0), (0.02, 0.185, 0.13), (0.06, 0.185, 0.13), (0.065, 0.0, 0.0)], 20, (0, 0, 0), 'y', 0.4, b, DARK_LEATHER))
        p.append(box((0, 0.04, 0.14), (0.05, 0.045, 0.015), b, C('#9DA5AE', 1.0), True))
    elif item == 'UB0002':  # Chain Shirt: a mail hauberk, short sleeves, flared hem
        p.append(cuirass(b, C('#8A9098', 0.5), width=0.2, depth=0.125, squareness=0.25, ridges=14, ridge_depth=0.004, flare=0.08, hem=0.16))
        for side in (-1, 1):
            p.append(lathe([(0.52, 0.0, 0.0), (0.52, 0.075, 0.075), (0.4, 0.07, 0.07), (0.36, 0.0, 0.0)], 12, (side * 0.28, 0, 0), 'y', 0, b, C('#8A9098', 0.5)))
        p.append(lathe([(0.515, 0.0, 0.0), (0.52, 0.12, 0.095), (0.6, 0.08, 0.07), (0.61, 0.0, 0.0)], 16, (0, 0, 0), 'y', 0, b, C('#6F757C', 0.5)))
    elif item == 'UB0003':  # Scale Armor: rows of overlapping scales, scaled shoulders
        p.append(cuirass(b, C('#8C7A3E', 0.8), width=0.205, depth=0.13, squareness=0.35, ridges=16, ridge_depth=0.012, flare=0.1, hem=0.14))
        for side in (-1, 1):
            p += pauldron(side, C('#8C7A3E', 0.8), 0.1, 3)
        p.append(lathe([(0.0, 0.0, 0.0), (0.005, 0.2, 0.14), (0.045, 0.2, 0.14), (0.05, 0.0, 0.0)], 20, (0, 0, 0), 'y', 0.4, b, DARK_LEATHER))
    elif item == 'UB0004':  # Plate Cuirass: a ridged breastplate, faulds, big pauldrons, a gorget
        p.append(cuirass(b, C('#E2E6EA', 1.0), width=0.205, depth=0.135, squareness=0.2, flare=0.3))
        for k in range(3):
            y = -0.02 - k * 0.05
            p.append(lathe([(y - 0.045, 0.0, 0.0), (y - 0.04, 0.19 + k * 0.012, 0.13 + k * 0.008), (y, 0.18 + k * 0.012, 0.125 + k * 0.008), (y + 0.005, 0.0, 0.0)],
                           18, (0, 0, 0), 'y', 0.3, b, C('#C4CBD3', 1.0)))
        for side in (-1, 1):
            p += pauldron(side, C('#E2E6EA', 1.0), 0.12, 3)
        p.append(lathe([(0.52, 0.0, 0.0), (0.53, 0.1, 0.085), (0.6, 0.075, 0.07), (0.61, 0.0, 0.0)], 16, (0, 0, 0), 'y', 0, b, GOLD))
        p.append(box((0, 0.3, 0.16), (0.1, 0.3, 0.012), b, BLUE, True))  # the tabard's stripe
    elif item == 'UB0005':  # Dragon Cuirass: crimson plate, gold trim, spiked pauldrons, an emblem
        p.append(cuirass(b, RED, width=0.21, depth=0.138, squareness=0.25, flare=0.3))
        for k in range(3):
            y = -0.02 - k * 0.05
            p.append(lathe([(y - 0.045, 0.0, 0.0), (y - 0.04, 0.195 + k * 0.012, 0.135 + k * 0.008), (y, 0.185 + k * 0.012, 0.13 + k * 0.008), (y + 0.005, 0.0, 0.0)],
                           18, (0, 0, 0), 'y', 0.3, b, GOLD if k == 0 else RED))
        for side in (-1, 1):
            p += pauldron(side, GOLD, 0.13, 3, spikes=C('#E8DFC8', 0.2))
        p.append(rotated(extrude([(0, -0.07), (0.06, 0.0), (0, 0.07), (-0.06, 0.0)], 0.02, (0, 0, 0), b, GOLD, 'xy', 0, False),
                         'x', 0, (0, 0, 0)))
        p[-1] = translated(p[-1], (0, 0.36, 0.165))
        p.append(lathe([(0.52, 0.0, 0.0), (0.53, 0.105, 0.09), (0.62, 0.08, 0.075), (0.63, 0.0, 0.0)], 16, (0, 0, 0), 'y', 0, b, GOLD))
    return p


def leg_armour(item, rests):
    b = 'Hips'
    hips = rests['Hips']
    p = []
    legs = [(rests[l][0] - hips[0], rests[l][1] - hips[1], rests[l][2] - hips[2]) for l in ('LegL', 'LegR')]

    def tube(l, y0, y1, r0, r1, color, squareness=0.0, front=0.0):
        return lathe([(y1 - 0.005, 0.0, 0.0), (y1, r1, r1), (y0, r0, r0), (y0 - 0.005, 0.0, 0.0)][::-1], 12,
                     (l[0], l[1], l[2] + front), 'y', squareness, b, color)

    if item == 'LB0001':  # Cloth Trousers: loose legs gathered at the knee-high boots
        p.append(lathe([(-0.14, 0.0, 0.0), (-0.13, 0.155, 0.105), (0.04, 0.15, 0.1), (0.09, 0.0, 0.0)], 16, (0, 0, 0), 'y', 0.3, b, C('#5E6B7A')))
        for l in legs:
            p.append(lathe([(-0.64, 0.0, 0.0), (-0.63, 0.058, 0.06), (-0.45, 0.062, 0.064), (-0.2, 0.082, 0.084), (0.0, 0.088, 0.09), (0.02, 0.0, 0.0)],
                           12, l, 'y', 0, b, C('#5E6B7A')))
    elif item == 'LB0002':  # Leather Greaves: a leather skirt, knee pads and shin guards
        p.append(lathe([(-0.2, 0.0, 0.0), (-0.19, 0.19, 0.14), (0.06, 0.16, 0.11), (0.08, 0.0, 0.0)], 16, (0, 0, 0), 'y', 0.3, b, LEATHER))
        for l in legs:
            p.append(ellipsoid((l[0], l[1] - 0.43, l[2] + 0.04), (0.05, 0.055, 0.035), b, DARK_LEATHER, 10, 5))
            p.append(lathe([(-0.5, 0.0, 0.0), (-0.49, 0.06, 0.062), (-0.72, 0.052, 0.055), (-0.73, 0.0, 0.0)][::-1], 12, l, 'y', 0, b, LEATHER))
    elif item == 'LB0003':  # Chain Leggings: a mail skirt over mail chausses
        p.append(lathe([(-0.26, 0.0, 0.0), (-0.25, 0.2, 0.15), (-0.1, 0.17, 0.12), (0.06, 0.16, 0.11), (0.08, 0.0, 0.0)], 18, (0, 0, 0), 'y', 0.3, b, C('#8A9098', 0.5)))
        for l in legs:
            p.append(lathe([(-0.74, 0.0, 0.0), (-0.72, 0.06, 0.062), (-0.45, 0.062, 0.064), (-0.2, 0.08, 0.082), (-0.1, 0.0, 0.0)][::-1], 12, l, 'y', 0, b, C('#8A9098', 0.5)))
            p.append(ellipsoid((l[0], l[1] - 0.43, l[2] + 0.035), (0.055, 0.06, 0.04), b, C('#6F757C', 0.7), 10, 5))
    elif item in ('LB0004', 'LB0005'):  # Plate Greaves (and the Dragon's): tassets, knee cops, greaves, sabatons
        dragon = item == 'LB0005'
        plate = RED if dragon else C('#E2E6EA', 1.0)
        trim = GOLD
        p.append(lathe([(-0.08, 0.0, 0.0), (-0.075, 0.17, 0.12), (0.04, 0.16, 0.112), (0.06, 0.0, 0.0)], 18, (0, 0, 0), 'y', 0.3, b, trim))
        for l in legs:
            for k in range(3):  # tasset lames
                y = -0.08 - k * 0.06
                p.append(rotated(box((l[0] * 1.4, y, 0.09), (0.16 - k * 0.01, 0.07, 0.02), b, plate, True), 'x', -8, (l[0], y, 0.09)))
            p.append(ellipsoid((l[0], l[1] - 0.43, l[2] + 0.045), (0.062, 0.065, 0.045), b, trim, 12, 6))
            p.append(tube(l, -0.7, -0.47, 0.064, 0.066, plate, 0.1, 0.005))
            p.append(tube(l, -0.38, -0.12, 0.08, 0.09, plate, 0.1))
            p.append(lathe([(-0.03, 0.0, 0.0), (-0.02, 0.058, 0.05), (0.1, 0.06, 0.05), (0.18, 0.048, 0.038), (0.2, 0.0, 0.0)], 10,
                           (l[0], l[1] - 0.89, l[2]), 'z', 0.5, b, plate))
            if dragon:
                p.append(outward(horn((l[0], l[1] - 0.43, l[2] + 0.085), (0, 0.3, 0.9), 0.1, 0.025, b, C('#E8DFC8', 0.2), 8, 5, (0, 0.3, 0))))
    return p


def grip(length, color, pommel_color, pommel='ball', z0=-0.07):
    out = [lathe([(z0 - 0.005, 0.0, 0.0), (z0, 0.02, 0.02), (z0 + length * 0.5, 0.022, 0.022), (z0 + length, 0.019, 0.019),
                  (z0 + length + 0.005, 0.0, 0.0)], 10, (0, 0, 0), 'z', 0, 'SwordHand', color)]
    pz = z0 - 0.025
    if pommel == 'ball':
        out.append(ellipsoid((0, 0, pz), (0.03, 0.03, 0.03), 'SwordHand', pommel_color, 10, 6))
    elif pommel == 'disc':
        out.append(rotated(ellipsoid((0, 0, pz), (0.04, 0.014, 0.04), 'SwordHand', pommel_color, 12, 5), 'z', 90, (0, 0, pz)))
        p = out[-1]
        out[-1] = rotated(p, 'x', 90, (0, 0, pz))
    elif pommel == 'scent':
        out.append(lathe([(-0.06, 0.0, 0.0), (-0.05, 0.02, 0.02), (-0.02, 0.035, 0.035), (0.0, 0.02, 0.02), (0.005, 0.0, 0.0)], 10,
                         (0, 0, z0), 'z', 0, 'SwordHand', pommel_color))
    return out


def guard(width, color, droop=0.0, thick=0.035, z=0.075, ends=None):
    b = 'SwordHand'
    pts = []
    n = 6
    out = []
    for side in (-1, 1):
        for k in range(n):
            x0 = side * width / 2 * k / n
            x1 = side * width / 2 * (k + 1) / n
            zc = z + droop * ((k + 0.5) / n) ** 2
            out.append(box(((x0 + x1) / 2, 0, zc), (abs(x1 - x0) + 0.004, thick, thick), b, color, True))
        if ends:
            out.append(ellipsoid((side * width / 2, 0, z + droop), (ends, ends, ends), b, color, 8, 5))
    out.append(box((0, 0, z), (0.06, thick * 1.2, thick * 1.3), b, color, True))
    return out


def blade(length, width, thick, steel, z0=0.09, point=0.12, taper=0.7, curve=0.0, widen=0.0, square_tip=False):
    st = []
    n = 8
    for k in range(n + 1):
        u = k / n
        w = width / 2 * (1 - (1 - taper) * u + widen * math.sin(u * math.pi * 0.9))
        off = curve * u * u
        st.append((z0 + (length - point) * u, w, thick / 2, off))
    if square_tip:
        st.append((z0 + length - 0.01, st[-1][1], thick / 2 * 0.6, st[-1][3]))
        st.append((z0 + length, 0.001, 0.001, st[-1][3]))
    else:
        st.append((z0 + length - point * 0.5, st[-1][1] * 0.55, thick / 2 * 0.7, curve * 1.05))
        st.append((z0 + length, 0.0, 0.0, curve * 1.1))
    return loft(st, 'SwordHand', steel)


def sword(item):
    p = []
    b = 'SwordHand'
    if item == '1H0001':  # Short Sword: short and plain
        p.append(blade(0.56, 0.065, 0.014, STEEL))
        p += guard(0.16, C('#5A3E28'))
        p += grip(0.13, C('#4E3420'), C('#5A3E28'))
    elif item == '1H0002':  # Broadsword: broad, a straight bar and a disc pommel
        p.append(blade(0.76, 0.085, 0.016, STEEL, taper=0.8))
        p += guard(0.24, IRON)
        p += grip(0.14, C('#3A2A20'), IRON, 'disc')
    elif item == '1H0003':  # Falchion: one edge, widening toward a clipped point
        p.append(blade(0.56, 0.07, 0.014, STEEL, taper=1.0, widen=0.6, curve=0.03, point=0.16))
        p += guard(0.14, C('#8C6C46', 0.6), droop=0.02)
        p += grip(0.13, C('#4E3420'), C('#8C6C46', 0.6))
    elif item == '1H0004':  # Knight Sword: long, fullered, curved quillons, gold fittings
        p.append(blade(0.92, 0.08, 0.015, C('#E2E6EA', 1.0)))
        p.append(loft([(0.12, 0.008, 0.0095, 0), (0.7, 0.006, 0.0095, 0)], b, C('#8E969E', 1.0)))  # the fuller
        p += guard(0.3, GOLD, droop=0.05, ends=0.022)
        p += grip(0.14, BLUE, GOLD, 'ball')
    elif item == '1H0005':  # Dragon Blade: a crimson-edged blade with a winged guard
        p.append(blade(0.93, 0.09, 0.016, C('#D8DCE4', 1.0), widen=0.25))
        p.append(loft([(0.12, 0.012, 0.0095, 0), (0.8, 0.008, 0.0095, 0)], b, RED))
        for side in (-1, 1):
            wing = extrude([(0, 0), (0.14, 0.06), (0.12, 0.0), (0.1, -0.04), (0.02, -0.02)], 0.02, (0, 0, 0), b, GOLD, 'xz', 0, False)
            if side < 0:
                wing = mirrored_x(wing)
            p.append(translated(wing, (0, 0, 0.08)))
        p += grip(0.14, C('#3A1010'), GOLD, 'scent')
    elif item == '2H0001':  # Great Sword: long blade, long grip, plain wide bar
        p.append(blade(1.05, 0.085, 0.018, STEEL))
        p += guard(0.32, IRON)
        p += grip(0.26, C('#3A2A20'), IRON, 'ball', -0.19)
    elif item == '2H0002':  # Claymore: quillons sloping forward with quatrefoil ends
        p.append(blade(1.1, 0.08, 0.018, STEEL))
        p += guard(0.34, IRON, droop=0.09, ends=0.025)
        p += grip(0.26, C('#4E3420'), IRON, 'disc', -0.19)
    elif item == '2H0003':  # Zweihander: very long, a leather-wrapped ricasso with parrying hooks
        p.append(blade(1.3, 0.09, 0.02, STEEL))
        p.append(lathe([(0.09, 0.0, 0.0), (0.095, 0.05, 0.014), (0.25, 0.05, 0.014), (0.255, 0.0, 0.0)], 8, (0, 0, 0), 'z', 0.8, b, C('#5A3E28')))
        for side in (-1, 1):
            p.append(outward(horn((side * 0.045, 0, 0.27), (side * 1.0, 0, 0.3), 0.09, 0.014, b, IRON, 8, 4, (0, 0, 0.8))))
        p += guard(0.44, IRON)
        p += grip(0.28, C('#5A3E28'), IRON, 'scent', -0.21)
    elif item == '2H0004':  # Executioner: broad, square-tipped, black-hilted
        p.append(blade(0.95, 0.22, 0.022, C('#8E969E', 1.0), taper=1.0, point=0.03, square_tip=True))
        p += guard(0.32, DARK, thick=0.05)
        p.append(box((0, 0, 0.075), (0.06, 0.056, 0.056), b, GOLD, True))
        p += grip(0.28, DARK_LEATHER, GOLD, 'ball', -0.21)
    elif item == '2H0005':  # Dragon Slayer: a huge, wide, serrated blade and dragon wings
        st = []
        for k in range(13):
            u = k / 12
            w = 0.14 * (1 - 0.35 * u) + (0.018 if k % 2 else 0.0) * (1 - u)
            st.append((0.1 + 1.15 * u, w / 2 + 0.03, 0.014, 0))
        st.append((1.38, 0.0, 0.0, 0))
        p.append(loft(st, b, C('#C4CBD3', 1.0)))
        p.append(loft([(0.14, 0.014, 0.0145, 0), (1.0, 0.01, 0.0145, 0)], b, RED))
        for side in (-1, 1):
            wing = extrude([(0, 0), (0.22, 0.09), (0.19, 0.0), (0.16, -0.06), (0.03, -0.03)], 0.025, (0, 0, 0), b, GOLD, 'xz', 0, False)
            if side < 0:
                wing = mirrored_x(wing)
            p.append(translated(wing, (0, 0, 0.09)))
        p += grip(0.28, C('#3A1010'), GOLD, 'scent', -0.21)
    return p


def shield(item):
    b = 'ShieldHand'
    p = []
    centre = (0, 0.12, 0.1)

    def outline_round(r, n=24):
        return [(r * math.cos(2 * math.pi * k / n), r * math.sin(2 * math.pi * k / n)) for k in range(n)]

    def face(outline, depth, color, bulge, z=0.1, y=0.12):
        return extrude(outline, depth, (0, y, z), b, color, 'xy', bulge, True)

    def rim(outline, color, grow=0.02, depth=0.05, bulge=0.0, z=0.095, y=0.12):
        big = [(x * (1 + grow / max(abs(x) + abs(yy), 0.05)), yy * (1 + grow / max(abs(x) + abs(yy), 0.05))) for (x, yy) in outline]
        return extrude(big, depth, (0, y, z), b, color, 'xy', bulge, True)

    def boss(r, color, z=0.12, y=0.12):
        return lathe([(-0.01, 0.0, 0.0), (0.0, r, r), (r * 0.5, r * 0.8, r * 0.8), (r * 0.9, r * 0.3, r * 0.3), (r, 0.0, 0.0)], 16,
                     (0, y, z), 'z', 0, b, color)

    if item == 'SH0001':  # Buckler: a small steel dish with a big boss
        o = outline_round(0.17)
        p.append(face(o, 0.02, IRON, 0.03))
        p.append(rim(o, C('#555B62', 0.7), 0.015, 0.03))
        p.append(boss(0.06, STEEL, 0.14))
    elif item == 'SH0002':  # Round Shield: planks in an iron rim with a boss
        o = outline_round(0.27, 28)
        p.append(face(o, 0.03, WOOD, 0.025))
        p.append(rim(o, IRON, 0.02, 0.04))
        p.append(boss(0.07, IRON, 0.14))
        for x in (-0.09, 0.09):
            p.append(box((x, 0.12, 0.13), (0.006, 0.5, 0.008), b, C('#4A3420')))
    elif item == 'SH0003':  # Kite Shield: long and pointed, steel-faced with a cross
        o = _kite(0.24, 0.62)
        p.append(face(o, 0.03, C('#C4CBD3', 1.0), 0.04, y=0.16))
        p.append(rim(o, C('#2B3036'), 0.015, 0.04, y=0.16))
        p.append(box((0, 0.12, 0.15), (0.05, 0.48, 0.02), b, C('#2B3036'), True))
        p.append(box((0, 0.26, 0.15), (0.36, 0.05, 0.02), b, C('#2B3036'), True))
    elif item == 'SH0004':  # Tower Shield: tall, curved, blue with gold trim and a steel cross
        o = [(-0.27, -0.4), (0.27, -0.4), (0.29, 0.0), (0.27, 0.45), (0.0, 0.5), (-0.27, 0.45), (-0.29, 0.0)]
        p.append(face(o, 0.04, BLUE, 0.08, y=0.08))
        p.append(rim(o, GOLD, 0.02, 0.05, 0.08, y=0.08))
        p.append(box((0, 0.1, 0.2), (0.07, 0.78, 0.02), b, C('#E2E6EA', 1.0), True))
        p.append(box((0, 0.22, 0.2), (0.42, 0.07, 0.02), b, C('#E2E6EA', 1.0), True))
    elif item == 'SH0005':  # Dragon Shield: a crimson heater with gold wings and spikes
        o = _kite(0.3, 0.7, 0.55)
        p.append(face(o, 0.04, RED, 0.06, y=0.14))
        p.append(rim(o, GOLD, 0.02, 0.05, 0.06, y=0.14))
        p.append(boss(0.07, GOLD, 0.18, 0.2))
        for side in (-1, 1):
            p.append(outward(horn((side * 0.26, 0.42, 0.1), (side * 0.6, 0.8, 0.0), 0.14, 0.03, b, C('#E8DFC8', 0.2), 8, 5, (0, 0.2, 0))))
    return p


def _ccw(pts):
    area = sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1] for i in range(len(pts)))
    return pts if area > 0 else pts[::-1]


def _kite(w, h, top=0.35):
    """A kite or heater outline: a rounded top, sides curving in to a point at the bottom."""
    pts = []
    n = 10
    for k in range(n + 1):  # the top, left to right, slightly arched
        x = -w + 2 * w * k / n
        pts.append((x, h * top + 0.04 * (1 - (x / w) ** 2)))
    for k in range(1, n):  # the right side down to the point
        a = k / n
        pts.append((w * (1 - a) ** 0.7, h * top - h * a))
    pts.append((0.0, h * top - h))
    for k in range(n - 1, 0, -1):
        a = k / n
        pts.append((-w * (1 - a) ** 0.7, h * top - h * a))
    return _ccw(pts)


ITEMS = {}
for i in range(1, 6):
    ITEMS['H000%d' % i] = ('Head', helm)
    ITEMS['UB000%d' % i] = ('Torso', body_armour)
    ITEMS['LB000%d' % i] = ('Hips', leg_armour)
    ITEMS['1H000%d' % i] = ('SwordHand', sword)
    ITEMS['2H000%d' % i] = ('SwordHand', sword)
    ITEMS['SH000%d' % i] = ('ShieldHand', shield)


def item_pieces(item, rests):
    part, build = ITEMS[item]
    return leg_armour(item, rests) if build is leg_armour else build(item)


# The fighters: their template, their colours and build, and the gear drawn into the body model
# (enemies have no equipment objects; their helms and armour are the items' shapes in their own
# colours).
def recolour(pieces, colours):
    for p in pieces:
        key = p.color
        for (a, b) in colours:
            if all(abs(key[k] - a[k]) < 0.01 for k in range(3)):
                p.color = b
    return pieces


def at_part(pieces, rests, part):
    o = rests[part]
    return [translated(p, o) for p in pieces]


FIGHTERS = {
    'PlayerModel': dict(skin=C('#D9B08A'), hair=C('#5A3A22'), under=C('#2F3646'), boots=C('#33363C'),
                        cloth=C('#2F5BBF'), shoulder=C('#2F3646'), elbow=C('#2F3646'), gauntlet=C('#9DA5AE', 1.0),
                        legs=C('#3B4250'), knee=C('#565C64', 0.7), belt=C('#4E3420'), gear=[]),
    'Enemy1': dict(skin=C('#C99A6E'), hair=C('#2A1E14'), under=C('#6B4A2B'), boots=C('#2A1E14'), cloth=C('#4F6130'),
                   shoulder=C('#6B4A2B'), elbow=C('#6B4A2B'), gauntlet=C('#3A2A1E'), legs=C('#3B3328'), knee=C('#3B3328'),
                   belt=C('#2A1E14'), beard=True,
                   gear=[('H0001', [(C('#7A5230'), C('#4F6130')), (C('#4E3420'), C('#26301A'))]),
                         ('UB0001', [(C('#7D4F35'), C('#6B4A2B')), (C('#4E3420'), C('#2A1E14'))])]),
    'Enemy2': dict(skin=C('#C08A5C'), hair=C('#7A3E1E'), under=C('#5E4A38'), boots=C('#3A2A1E'), cloth=C('#A89478'),
                   shoulder=C('#C08A5C'), elbow=C('#C08A5C'), gauntlet=C('#4A3826'), legs=C('#5E4A38'), knee=C('#5E4A38'),
                   belt=C('#3A2A1E'), beard=True, build=1.05,
                   gear=[('H0002', [(C('#7A8189'), C('#5D6166', 0.7))]),
                         ('LB0002', [(C('#7A5230'), C('#5E4A38'))])]),
    'Enemy3': dict(skin=C('#9A8C80'), hair=C('#22242A'), under=C('#22242A'), boots=C('#22242A'), cloth=C('#7B3FB5'),
                   shoulder=C('#3A3D46', 0.8), elbow=C('#3A3D46', 0.8), gauntlet=C('#3A3D46', 0.9), legs=C('#3A3D46'),
                   knee=C('#3A3D46', 0.8), belt=C('#7B3FB5'), build=1.05,
                   gear=[('H0004', [(C('#E2E6EA'), C('#3A3D46', 0.9)), (C('#D4AF37'), C('#7B3FB5', 0.5)), (C('#2F5BBF'), C('#7B3FB5'))]),
                         ('UB0002', [(C('#8A9098'), C('#3A3D46', 0.6)), (C('#6F757C'), C('#22242A', 0.6))]),
                         ('LB0003', [(C('#8A9098'), C('#3A3D46', 0.6)), (C('#6F757C'), C('#7B3FB5', 0.6))])]),
    'Enemy4': dict(skin=C('#B0805A'), hair=C('#6E5220'), under=C('#1F6F6A'), boots=C('#6E5220'), cloth=C('#1F6F6A'),
                   shoulder=C('#A8802E', 1.0), elbow=C('#A8802E', 1.0), gauntlet=C('#A8802E', 1.0), legs=C('#1F6F6A'),
                   knee=C('#A8802E', 1.0), belt=C('#6E5220'), build=1.08,
                   gear=[('H0005', [(C('#A3201D'), C('#A8802E', 1.0)), (C('#D4AF37'), C('#E6C255', 1.0))]),
                         ('UB0005', [(C('#A3201D'), C('#A8802E', 1.0)), (C('#D4AF37'), C('#1F6F6A', 0.6))]),
                         ('LB0005', [(C('#A3201D'), C('#A8802E', 1.0)), (C('#D4AF37'), C('#1F6F6A', 0.6))])]),
}


def fighter_pieces(name, templates_dir):
    look = FIGHTERS[name]
    rests = part_rests(os.path.join(templates_dir, name + '.json'))
    pieces = body(rests, look)
    for item, colours in look['gear']:
        part = ITEMS[item][0]
        gear = at_part(recolour(item_pieces(item, rests), colours), rests, part)
        for p in gear:
            p.blend = False  # rides rigidly on its part, as the player's pieces do
        pieces += gear
    return pieces, rests
