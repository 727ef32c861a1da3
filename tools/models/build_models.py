# Builds every model of the game in Blender and writes them as glTF 2.0 binaries:
#   blender -b --factory-startup -P tools/models/build_models.py -- ASSETS_DIR [NAME ...]
# ASSETS_DIR/models/NAME.glb for each fighter (a body skinned to its template's parts, as bones
# named after them) and each catalogue item (rigid, in the space of the part that wears it).
# With names, only those. The same script gives the same bytes (tools/models/make_all.sh).
import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import designs  # noqa: E402

BONE_PARENT = {'Hips': None, 'Torso': 'Hips', 'Head': 'Torso', 'ArmL': 'Torso', 'ArmR': 'Torso',
               'ShieldHand': 'ArmL', 'SwordHand': 'ArmR', 'LegL': 'Hips', 'LegR': 'Hips'}
BLEND_RADIUS = 0.09  # metres around a joint in which a vertex follows both bones


def to_blender(v):
    # The game's y-up, z-forward axes to Blender's z-up; the exporter turns them back.
    return (v[0], -v[2], v[1])


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def piece_object(p, index):
    me = bpy.data.meshes.new('piece%d' % index)
    me.from_pydata([to_blender(v) for v in p.verts], [], [tuple(f) for f in p.faces])
    me.validate()
    me.polygons.foreach_set('use_smooth', [p.smooth] * len(me.polygons))
    ob = bpy.data.objects.new('piece%d' % index, me)
    bpy.context.scene.collection.objects.link(ob)
    if p.subdiv:
        m = ob.modifiers.new('Subdivision', 'SUBSURF')
        m.levels = p.subdiv
        m.render_levels = p.subdiv
    return ob


def weights_for(pos, bone, rests, blend):
    """The bones a vertex of a piece on `bone` follows, and their shares: near a joint with the
    bone's parent or one of its children, the other bone takes up to half, falling to none at
    BLEND_RADIUS."""
    shares = {bone: 1.0}
    if not blend:
        return shares
    for child, parent in BONE_PARENT.items():
        if parent is None or bone not in (child, parent):
            continue
        other = parent if bone == child else child
        j = rests[child]
        d = math.dist(pos, j)
        if d < BLEND_RADIUS:
            u = 1 - d / BLEND_RADIUS
            share = 0.5 * u * u * (3 - 2 * u)
            shares[other] = shares.get(other, 0.0) + share
            shares[bone] -= share
    return shares


def one_mesh(name, pieces, rests=None):
    """All pieces in one mesh object: each piece's subdivision applied first, its colour on every
    corner of its faces and, with `rests`, its vertices weighted to the bones. (Built from the
    pieces' data rather than by joining objects: Blender 3.4's join mixes up colour attributes.)"""
    objects = [piece_object(p, i) for i, p in enumerate(pieces)]
    bpy.ops.object.select_all(action='DESELECT')
    for ob in objects:
        ob.select_set(True)
    bpy.context.view_layer.objects.active = objects[0]
    bpy.ops.object.convert(target='MESH')  # applies the subdivision modifiers
    verts, faces, face_colour, face_smooth, vert_weights = [], [], [], [], []
    for ob, p in zip(objects, pieces):
        base = len(verts)
        for v in ob.data.vertices:
            x, y, z = v.co
            verts.append((x, y, z))
            if rests is not None:
                vert_weights.append(weights_for((x, z, -y), p.bone, rests, getattr(p, 'blend', True)))
        for poly in ob.data.polygons:
            faces.append(tuple(base + i for i in poly.vertices))
            face_colour.append(p.color)
            face_smooth.append(poly.use_smooth)
        bpy.data.objects.remove(ob)
    me = bpy.data.meshes.new(name)
    me.from_pydata(verts, [], faces)  # the pieces' own meshes were validated: faces stay as they are
    assert len(me.polygons) == len(face_colour)
    me.polygons.foreach_set('use_smooth', face_smooth)
    # Colours by vertex (every piece has its own vertices): Blender 3.4's exporter reads a
    # colour layer by the vertices' indices, so one by face corner comes out scrambled.
    ca = me.color_attributes.new('Col', 'BYTE_COLOR', 'POINT')
    for poly, colour in zip(me.polygons, face_colour):
        for vi in poly.vertices:
            ca.data[vi].color = colour
    ob = bpy.data.objects.new(name, me)
    bpy.context.scene.collection.objects.link(ob)
    if rests is not None:
        groups = {b: ob.vertex_groups.new(name=b) for b in BONE_PARENT}
        for i, shares in enumerate(vert_weights):
            for b, w in shares.items():
                if w > 1e-4:
                    groups[b].add([i], round(w, 4), 'REPLACE')
    return ob


def export(path, objects):
    bpy.ops.object.select_all(action='DESELECT')
    for ob in objects:
        ob.select_set(True)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.export_scene.gltf(filepath=path, export_format='GLB', use_selection=True, export_materials='NONE',
                              export_animations=False, export_colors=True, export_normals=True, export_texcoords=False,
                              export_skins=True, export_morph=False, export_yup=True, export_apply=False,
                              export_extras=False, export_cameras=False, export_lights=False)


def build_fighter(name, out_dir, templates_dir):
    reset()
    pieces, rests = designs.fighter_pieces(name, templates_dir)
    mesh = one_mesh(name, pieces, rests)
    arm = bpy.data.armatures.new(name + 'Bones')
    rig = bpy.data.objects.new(name + 'Bones', arm)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode='EDIT')
    bones = {}
    for b in BONE_PARENT:  # parents come first in this order
        eb = arm.edit_bones.new(b)
        h = to_blender(rests[b])
        eb.head = h
        eb.tail = (h[0], h[1], h[2] + 0.05)
        if BONE_PARENT[b]:
            eb.parent = bones[BONE_PARENT[b]]
        bones[b] = eb
    bpy.ops.object.mode_set(mode='OBJECT')
    mesh.parent = rig
    mod = mesh.modifiers.new('Armature', 'ARMATURE')
    mod.object = rig
    export(os.path.join(out_dir, name + '.glb'), [mesh, rig])


def build_item(item, out_dir, rests):
    reset()
    pieces = designs.item_pieces(item, rests)
    mesh = one_mesh(item, pieces)
    export(os.path.join(out_dir, item + '.glb'), [mesh])


def main():
    args = sys.argv[sys.argv.index('--') + 1:] if '--' in sys.argv else []
    if not args:
        raise SystemExit('usage: blender -b --factory-startup -P build_models.py -- ASSETS_DIR [NAME ...]')
    assets = args[0]
    wanted = set(args[1:])
    out_dir = os.path.join(assets, 'models')
    templates = os.path.join(assets, 'templates')
    player_rests = designs.part_rests(os.path.join(templates, 'PlayerModel.json'))
    for name in designs.FIGHTERS:
        if not wanted or name in wanted:
            build_fighter(name, out_dir, templates)
    for item in sorted(designs.ITEMS):
        if not wanted or item in wanted:
            build_item(item, out_dir, player_rests)


if __name__ == '__main__':
    main()
