#!/usr/bin/env python3
"""The layer check on a small source tree: what it accepts and what it reports, by file and line."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"
TABLE = ["platform=", "backend/sdl=platform", "core=platform", "combat=platform,core", "hud=platform,combat"]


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
            "platform/a.h": '#pragma once\n#include <vector>\n',
            "platform/a.cpp": '#include "platform/a.h"\n',
            "core/words.h": '#include "platform/a.h"\n',
            "combat/duel.cpp": '#include "combat/duel.h"\n#include "core/words.h"\n',
            "hud/bar.cpp": '  #  include "combat/duel.h"\n',
            "backend/sdl/window.cpp": '#include "backend/sdl/gl.h"\n#include "platform/a.h"\n',
            "platform/describe.h": '#include <nlohmann/json.hpp>\n',
            "core/words.cpp": '#include <nlohmann/json.hpp>\n#include "platform/describe.h"\n',
        })
        self.assertEqual(code, 0, out)

    def test_each_broken_include_is_named_with_file_and_line(self):
        cases = [
            # (file, text, expected report)
            ("platform/a.cpp", '#include "platform/a.h"\n\n#include "combat/duel.h"\n',
             'src/platform/a.cpp:3: platform may not include combat ("combat/duel.h")'),
            ("combat/duel.cpp", '#include "hud/bar.h"\n', 'src/combat/duel.cpp:1: combat may not include hud'),
            # Seeing a layer does not pass on what that layer sees.
            ("hud/bar.cpp", '#include "core/words.h"\n', 'src/hud/bar.cpp:1: hud may not include core'),
            # A sub-folder is a layer of its own, not part of its parent's.
            ("core/words.cpp", '#include "backend/sdl/gl.h"\n', 'core may not include backend/sdl'),
            ("core/words.cpp", '#include "words.h"\n', 'includes "words.h", which lies in no layer'),
            ("menus/title.cpp", '#include "platform/a.h"\n', 'src/menus/title.cpp: lies in no layer'),
            # Headers see only the JSON declarations; the full library is for .cpp files.
            ("core/words.h", '#include <vector>\n#include <nlohmann/json.hpp>\n',
             'src/core/words.h:2: a header includes the full JSON library'),
            ("combat/duel.h", '#include "platform/describe.h"\n',
             'src/combat/duel.h:1: a header includes platform/describe.h, which is for .cpp files'),
        ]
        for name, text, expected in cases:
            with self.subTest(name=name, text=text):
                code, out = run({name: text})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_a_commented_include_is_not_an_include(self):
        code, out = run({"platform/a.cpp": '// #include "combat/duel.h"\n'})
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
