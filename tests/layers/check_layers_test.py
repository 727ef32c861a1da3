#!/usr/bin/env python3
"""The layer check on a small source tree: what it accepts and what it reports, by file and line."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"
# Two engine rooms, two backends (the desktop one drawing with the renderer's), and the game's main
# that alone may include the desktop backend.
TABLE = ["platform/base=", "platform/scene=platform/base", "backend/gl=platform/base,platform/scene",
         "backend/sdl=platform/base,platform/scene,backend/gl", "core=platform/base,platform/scene",
         "combat=platform/base,core", "hud=platform/base,combat", "app=platform/base,core", "app/main.cpp>backend/sdl"]


def run(files):
    with tempfile.TemporaryDirectory() as d:
        for name, text in files.items():
            p = pathlib.Path(d) / name
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        r = subprocess.run([sys.executable, str(SCRIPT), d, *TABLE], capture_output=True, text=True)
        return r.returncode, r.stdout


class LayerCheck(unittest.TestCase):
    def test_includes_that_point_down_or_stay_inside_pass(self):
        code, out = run({
            "platform/base/a.h": '#pragma once\n#include <vector>\n',
            "platform/base/a.cpp": '#include "platform/base/a.h"\n',
            "core/words.h": '#include "platform/base/a.h"\n',
            "combat/duel.cpp": '#include "combat/duel.h"\n#include "core/words.h"\n',
            "hud/bar.cpp": '  #  include "combat/duel.h"\n',
            "backend/sdl/window.cpp": '#include "backend/sdl/gl.h"\n#include "platform/base/a.h"\n',
            "platform/scene/describe.h": '#include <nlohmann/json.hpp>\n',
            "core/words.cpp": '#include <nlohmann/json.hpp>\n#include "platform/scene/describe.h"\n',
            "platform/scene/world.h": '#include "platform/base/a.h"\n',
            "backend/sdl/desktop.h": '#include "backend/gl/renderer.h"\n',
            "app/main.cpp": '#include "backend/sdl/desktop.h"\n#include "core/words.h"\n',
        })
        self.assertEqual(code, 0, out)

    def test_each_broken_include_is_named_with_file_and_line(self):
        cases = [
            # (file, text, expected report)
            ("platform/base/a.cpp", '#include "platform/base/a.h"\n\n#include "combat/duel.h"\n',
             'src/platform/base/a.cpp:3: platform/base may not include combat ("combat/duel.h")'),
            ("combat/duel.cpp", '#include "hud/bar.h"\n', 'src/combat/duel.cpp:1: combat may not include hud'),
            # Seeing a layer does not pass on what that layer sees.
            ("hud/bar.cpp", '#include "core/words.h"\n', 'src/hud/bar.cpp:1: hud may not include core'),
            # A sub-folder is a layer of its own, not part of its parent's.
            ("core/words.cpp", '#include "backend/sdl/gl.h"\n', 'core may not include backend/sdl'),
            ("core/words.cpp", '#include "words.h"\n', 'includes "words.h", which lies in no layer'),
            # Inside the engine, a lower room may not include a higher one.
            ("platform/base/a.cpp", '#include "platform/scene/world.h"\n',
             'src/platform/base/a.cpp:1: platform/base may not include platform/scene'),
            # A backend is included only by main: not by the rest of its folder, nor by the game.
            ("app/game.cpp", '#include "backend/sdl/desktop.h"\n', 'src/app/game.cpp:1: app may not include backend/sdl'),
            ("app/main.cpp", '#include "backend/gl/renderer.h"\n', 'src/app/main.cpp:1: app may not include backend/gl'),
            ("core/words.cpp", '#include "backend/gl/renderer.h"\n', 'core may not include backend/gl'),
            ("menus/title.cpp", '#include "platform/base/a.h"\n', 'src/menus/title.cpp: lies in no layer'),
            # Headers see only the JSON declarations; the full library is for .cpp files.
            ("core/words.h", '#include <vector>\n#include <nlohmann/json.hpp>\n',
             'src/core/words.h:2: a header includes the full JSON library'),
            ("combat/duel.h", '#include "platform/scene/describe.h"\n',
             'src/combat/duel.h:1: a header includes platform/scene/describe.h, which is for .cpp files'),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name, text=text):
                code, out = run({name: text})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_a_commented_include_is_not_an_include(self):
        code, out = run({"platform/base/a.cpp": '// #include "combat/duel.h"\n'})
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
