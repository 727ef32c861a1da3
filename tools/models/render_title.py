# Renders the title's backdrop from the game's own models: the knight in knight's gear facing the
# boss in the lit arena haze, with Blender's Eevee.
#   blender -b --factory-startup -P tools/models/render_title.py -- ASSETS_DIR [WIDTH HEIGHT]
# writes ASSETS_DIR/ui/title_backdrop.png (1024x576 by default: the title shows it at 1600x900
# reference pixels, dimmed behind the buttons; tools/models/make_all.sh --title).
import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import designs  # noqa: E402
from build_models import BONE_PARENT, one_mesh, reset, to_blender  # noqa: E402


def material():
    m = bpy.data.materials.new('VertexColour')
    m.use_nodes = True
    nodes, links = m.node_tree.nodes, m.node_tree.links
    bsdf = nodes['Principled BSDF']
    attr = nodes.new('ShaderNodeVertexColor')
    attr.layer_name = 'Col'
    links.new(attr.outputs['Color'], bsdf.inputs['Base Color'])
    links.new(attr.outputs['Alpha'], bsdf.inputs['Metallic'])
    bsdf.inputs['Roughness'].default_value = 0.45
    return m


def fighter(name, gear, rests, place, turn, mat, pose):
    """The body and the gear of `gear` (item ids, in the player's colours), rigged and posed:
    `pose` maps a part to (axis, degrees)."""
    pieces, _ = designs.fighter_pieces(name, os.path.join(ASSETS, 'templates'))
    for item in gear:
        for p in designs.at_part(designs.item_pieces(item, rests), rests, designs.ITEMS[item][0]):
            p.blend = False
            pieces.append(p)
    body = one_mesh(name, pieces, rests)
    body.data.materials.append(mat)
    arm = bpy.data.armatures.new(name + 'Bones')
    rig = bpy.data.objects.new(name + 'Bones', arm)
    bpy.context.scene.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    bpy.ops.object.mode_set(mode='EDIT')
    bones = {}
    for b in BONE_PARENT:
        eb = arm.edit_bones.new(b)
        h = to_blender(rests[b])
        eb.head, eb.tail = h, (h[0], h[1], h[2] + 0.05)
        if BONE_PARENT[b]:
            eb.parent = bones[BONE_PARENT[b]]
        bones[b] = eb
    bpy.ops.object.mode_set(mode='OBJECT')
    body.parent = rig
    body.modifiers.new('Armature', 'ARMATURE').object = rig
    for part, (axis, degrees) in pose.items():
        pb = rig.pose.bones[part]
        pb.rotation_mode = 'XYZ'
        setattr(pb.rotation_euler, axis, math.radians(degrees))
    rig.location = place
    rig.rotation_euler = (0, 0, math.radians(turn))
    return rig


def main():
    global ASSETS
    args = sys.argv[sys.argv.index('--') + 1:]
    ASSETS = args[0]
    width, height = (int(args[1]), int(args[2])) if len(args) >= 3 else (1024, 576)
    reset()
    scene = bpy.context.scene
    mat = material()
    rests = designs.part_rests(os.path.join(ASSETS, 'templates', 'PlayerModel.json'))
    # The knight, left, sword raised and shield forward; the boss, right, its blade overhead; both
    # turned three quarters toward the camera. A bone's x turns a hanging arm forward (negative)
    # or back.
    fighter('PlayerModel', ['H0004', 'UB0004', 'LB0004', '1H0004', 'SH0004'], rests, (-0.8, 0, 0), 55, mat,
            {'ArmR': ('x', -100), 'SwordHand': ('x', -20), 'ArmL': ('x', -45), 'Torso': ('z', -10)})
    boss_rests = designs.part_rests(os.path.join(ASSETS, 'templates', 'Enemy4.json'))
    boss = fighter('Enemy4', ['2H0005'], boss_rests, (0.85, 0.3, 0), -55, mat,
                   {'ArmR': ('x', -160), 'SwordHand': ('x', 20), 'ArmL': ('x', -30)})
    boss.scale = (1.18, 1.18, 1.18)
    # The sand and a dark wall behind.
    bpy.ops.mesh.primitive_plane_add(size=30, location=(0, 0, 0))
    floor = bpy.context.active_object
    fm = bpy.data.materials.new('Sand')
    fm.use_nodes = True
    fm.node_tree.nodes['Principled BSDF'].inputs['Base Color'].default_value = (0.55, 0.42, 0.26, 1)
    floor.data.materials.append(fm)
    world = bpy.data.worlds.new('Sky')
    world.use_nodes = True
    world.node_tree.nodes['Background'].inputs['Color'].default_value = (0.012, 0.016, 0.03, 1)
    world.node_tree.nodes['Background'].inputs['Strength'].default_value = 1.0
    scene.world = world
    # Light: a warm key from the upper left, a cold rim from behind, a low fill.
    for name, kind, energy, colour, loc, rot in (
            ('Key', 'SUN', 4.0, (1.0, 0.82, 0.6), (-3, -4, 6), (50, 0, -35)),
            ('Rim', 'SUN', 3.0, (0.5, 0.65, 1.0), (0, 5, 4), (-60, 0, 180)),
            ('Fill', 'SUN', 0.6, (0.7, 0.75, 1.0), (4, -4, 1), (80, 0, 45))):
        light = bpy.data.lights.new(name, kind)
        light.energy = energy
        light.color = colour
        ob = bpy.data.objects.new(name, light)
        ob.location = loc
        ob.rotation_euler = tuple(math.radians(a) for a in rot)
        scene.collection.objects.link(ob)
    cam = bpy.data.cameras.new('Camera')
    cam.lens = 28
    co = bpy.data.objects.new('Camera', cam)
    co.location = (0, -6.4, 1.45)
    co.rotation_euler = (math.radians(85), 0, 0)
    scene.collection.objects.link(co)
    scene.camera = co
    scene.render.engine = 'BLENDER_EEVEE'
    scene.eevee.taa_render_samples = 16
    scene.eevee.use_gtao = True
    scene.eevee.use_soft_shadows = True
    scene.view_settings.view_transform = 'Filmic'
    scene.view_settings.look = 'Medium High Contrast'
    scene.render.resolution_x, scene.render.resolution_y = width, height
    scene.render.resolution_percentage = 100
    scene.render.image_settings.file_format = 'PNG'
    scene.render.image_settings.color_mode = 'RGB'
    scene.render.image_settings.compression = 100
    scene.render.filepath = os.path.join(ASSETS, 'ui', 'title_backdrop.png')
    bpy.ops.render.render(write_still=True)


main()
