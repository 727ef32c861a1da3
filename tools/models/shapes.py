# Geometry builders for the fighters' models, in the game's axes (x right, y up, z forward) and
# metres. Each builder returns a Piece: vertices, faces (counter-clockwise seen from outside), one
# colour (the game's sRGB values; alpha carries how metallic the surface is), the part (bone) it
# rides on, whether it is shaded smooth and how many subdivision levels Blender gives it.
# Pure Python (no bpy), so the shapes can be read and tried without Blender.
import math


class Piece:
    def __init__(self, verts, faces, color, bone, smooth=True, subdiv=0):
        self.verts = verts
        self.faces = faces
        self.color = color
        self.bone = bone
        self.smooth = smooth
        self.subdiv = subdiv


def hex_color(text, metallic=0.0):
    text = text.lstrip('#')
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0, int(text[4:6], 16) / 255.0, metallic)


def _round(v):
    # Rounded so that the same script gives the same bytes on every machine.
    return tuple(round(c, 6) for c in v)


def lathe(profile, segments=16, centre=(0, 0, 0), axis='y', squareness=0.0, bone='Hips', color=None,
          smooth=True, subdiv=0, arc=None, flare_front=0.0):
    """A surface turned about an axis through `centre`: profile points (t, rx, rz), t along the axis
    in metres from the centre, rx the radius across and rz front to back. The ends close with a
    point. `arc` (start, end) in radians keeps a part of the turn (open at its sides), for visors,
    pauldrons and cheek guards. `flare_front` pushes the front (+z) of each ring forward by that
    share of rz (a chest, a breastplate's ridge)."""
    cx, cy, cz = centre
    ring = []
    full = arc is None
    a0, a1 = (0.0, 2 * math.pi) if full else arc
    count = segments if full else segments + 1
    for (t, rx, rz) in profile:
        pts = []
        for i in range(count):
            a = a0 + (a1 - a0) * i / segments
            s, c = math.sin(a), math.cos(a)
            # Squareness: blends the circle toward a rounded square of the same radii.
            if squareness > 0:
                m = max(abs(s), abs(c))
                s2, c2 = s / m if m else s, c / m if m else c
                s = s + (s2 - s) * squareness * 0.6
                c = c + (c2 - c) * squareness * 0.6
            x = rx * s
            z = rz * c
            if flare_front and c > 0:
                z += rz * flare_front * c * c
            if axis == 'y':
                pts.append(_round((cx + x, cy + t, cz + z)))
            elif axis == 'z':
                pts.append(_round((cx + x, cy + z, cz + t)))
            else:  # 'x'
                pts.append(_round((cx + t, cy + x, cz + z)))
        ring.append(pts)
    verts, faces = [], []
    for pts in ring:
        verts.extend(pts)
    n = len(profile)
    for j in range(n - 1):
        for i in range(segments):
            a = j * count + i
            b = j * count + (i + 1) % count
            c = (j + 1) * count + (i + 1) % count
            d = (j + 1) * count + i
            if not full and i == segments:
                continue
            faces.append((a, d, c, b))
    if full:
        # Caps: a point at each end on the axis.
        def axis_point(t):
            if axis == 'y':
                return _round((cx, cy + t, cz))
            if axis == 'z':
                return _round((cx, cy, cz + t))
            return _round((cx + t, cy, cz))
        if profile[0][1] > 1e-6 or profile[0][2] > 1e-6:
            verts.append(axis_point(profile[0][0]))
            p = len(verts) - 1
            for i in range(segments):
                faces.append((p, i, (i + 1) % count))
        if profile[-1][1] > 1e-6 or profile[-1][2] > 1e-6:
            verts.append(axis_point(profile[-1][0]))
            p = len(verts) - 1
            base = (n - 1) * count
            for i in range(segments):
                faces.append((p, base + (i + 1) % count, base + i))
    # The rings above run clockwise about a y axis (seen from above) but counter-clockwise about
    # an x or z axis: turn the y faces so every face points outward.
    if axis == 'y':
        faces = [f[::-1] for f in faces]
    return Piece(verts, faces, color, bone, smooth, subdiv)


def ellipsoid(centre, radii, bone, color, segments=12, rings=8, subdiv=0):
    rx, ry, rz = radii
    profile = []
    for j in range(rings + 1):
        a = -math.pi / 2 + math.pi * j / rings
        profile.append((ry * math.sin(a), max(rx * math.cos(a), 0.0), max(rz * math.cos(a), 0.0)))
    profile[0] = (profile[0][0], 0.0, 0.0)
    profile[-1] = (profile[-1][0], 0.0, 0.0)
    return _drop_degenerate(lathe(profile, segments, centre, 'y', 0, bone, color, True, subdiv))


def _drop_degenerate(p):
    # The first and last rings of an ellipsoid are points: merge them into one vertex each.
    verts, faces = p.verts, p.faces
    remap, out = {}, []
    for i, v in enumerate(verts):
        if v in remap:
            continue
        remap[v] = len(out)
        out.append(v)
    new_faces = []
    for f in faces:
        g = []
        for i in f:
            k = remap[verts[i]]
            if k not in g:
                g.append(k)
        if len(g) >= 3:
            new_faces.append(tuple(g))
    return Piece(out, new_faces, p.color, p.bone, p.smooth, p.subdiv)


def box(centre, size, bone, color, smooth=False, subdiv=0):
    cx, cy, cz = centre
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    v = [(cx + sx * hx, cy + sy * hy, cz + sz * hz) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
    # index = (sx>0)*4 + (sy>0)*2 + (sz>0)
    f = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    return Piece([_round(p) for p in v], f, color, bone, smooth, subdiv)


def extrude(outline, depth, centre, bone, color, plane='xy', bulge=0.0, smooth=False, subdiv=0):
    """A flat shape: the outline (2D points, counter-clockwise) in `plane`, given thickness `depth`
    along the third axis, front face toward +. `bulge` curves it (the face pushed forward by
    bulge * (1 - (u/umax)^2)), as a shield's face."""
    cx, cy, cz = centre
    umax = max(abs(p[0]) for p in outline) or 1.0
    n = len(outline)
    verts = []
    for side in (1, -1):
        for (u, w) in outline:
            d = side * depth / 2 + bulge * (1 - (u / umax) ** 2)
            if plane == 'xy':
                verts.append(_round((cx + u, cy + w, cz + d)))
            else:  # 'xz': the blade's plane, thickness along y
                verts.append(_round((cx + u, cy + d, cz + w)))
    front = tuple(range(n))
    back = tuple(range(2 * n - 1, n - 1, -1))
    faces = [front, back]
    for i in range(n):
        j = (i + 1) % n
        faces.append((i, n + i, n + j, j))
    if plane == 'xz':
        faces = [f[::-1] for f in faces]
    return Piece(verts, faces, color, bone, smooth, subdiv)


def loft(stations, bone, color, smooth=False, edge_sharp=True):
    """A blade: stations (z, half width, half thickness, x offset) along +z; each cross-section is a
    diamond (edge, flat, edge, flat), so the blade shows its edges and its ridge."""
    verts, faces = [], []
    for (z, w, t, off) in stations:
        verts += [_round((off + w, 0, z)), _round((off, t, z)), _round((off - w, 0, z)), _round((off, -t, z))]
    for j in range(len(stations) - 1):
        for i in range(4):
            a, b = j * 4 + i, j * 4 + (i + 1) % 4
            c, d = (j + 1) * 4 + (i + 1) % 4, (j + 1) * 4 + i
            faces.append((a, b, c, d))
    faces.append((3, 2, 1, 0))
    last = (len(stations) - 1) * 4
    faces.append((last, last + 1, last + 2, last + 3))
    return _drop_degenerate(Piece(verts, faces, color, bone, smooth))


def translated(p, d):
    p.verts = [_round((v[0] + d[0], v[1] + d[1], v[2] + d[2])) for v in p.verts]
    return p


def rotated(p, axis, degrees, pivot=(0, 0, 0)):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    out = []
    for (x, y, z) in p.verts:
        x, y, z = x - pivot[0], y - pivot[1], z - pivot[2]
        if axis == 'x':
            y, z = y * c - z * s, y * s + z * c
        elif axis == 'y':
            x, z = x * c + z * s, -x * s + z * c
        else:
            x, y = x * c - y * s, x * s + y * c
        out.append(_round((x + pivot[0], y + pivot[1], z + pivot[2])))
    p.verts = out
    return p


def mirrored_x(p):
    q = Piece([(-v[0], v[1], v[2]) for v in p.verts], [f[::-1] for f in p.faces], p.color, p.bone, p.smooth, p.subdiv)
    return q


def horn(base, direction, length, radius, bone, color, segments=8, steps=6, curl=(0, 0.3, 0)):
    """A curved cone from `base` along `direction`, bending toward `curl` as it goes."""
    profile_pts = []
    dx, dy, dz = direction
    verts, faces = [], []
    for j in range(steps + 1):
        t = j / steps
        cx = base[0] + (dx * t + curl[0] * t * t) * length
        cy = base[1] + (dy * t + curl[1] * t * t) * length
        cz = base[2] + (dz * t + curl[2] * t * t) * length
        r = radius * (1 - t) + 0.002
        for i in range(segments):
            a = 2 * math.pi * i / segments
            verts.append(_round((cx + r * math.cos(a), cy + r * math.sin(a) * 0.7, cz + r * math.sin(a) * 0.7)))
    for j in range(steps):
        for i in range(segments):
            a, b = j * segments + i, j * segments + (i + 1) % segments
            faces.append((a, b, b + segments, a + segments))
    verts.append(_round(base))
    p = len(verts) - 1
    for i in range(segments):
        faces.append((p, (i + 1) % segments, i))
    return Piece(verts, faces, color, bone, True)


def outward(p):
    """Turns every face so it points away from the piece's centre (for pieces whose winding the
    builder cannot know, e.g. a horn bent back on itself)."""
    n = len(p.verts)
    c = [sum(v[k] for v in p.verts) / n for k in range(3)]
    faces = []
    for f in p.faces:
        a, b, d = p.verts[f[0]], p.verts[f[1]], p.verts[f[2]]
        u = [b[k] - a[k] for k in range(3)]
        w = [d[k] - a[k] for k in range(3)]
        nrm = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
        m = [sum(p.verts[i][k] for i in f) / len(f) - c[k] for k in range(3)]
        faces.append(f if sum(nrm[k] * m[k] for k in range(3)) >= 0 else f[::-1])
    p.faces = faces
    return p
