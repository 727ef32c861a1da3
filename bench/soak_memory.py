#!/usr/bin/env python3
"""Memory of a long bot run: does the process grow between hour 1 and hour 24 of frame time?

Runs the headless game with the autoplay bot twice from a fresh save, with the same seed: for
1 hour and for 24 hours of frame time (as fast as the machine allows; about a minute). The bot
plays slowly enough (--bot-reaction 0.6) that it never passes the whole stage table, so both runs
play battles, menus and the shop until their time is up. Reports each run's peak resident memory
(from wait4's rusage) and the growth from the first run to the second, which is what hour 2 to
hour 24 added, and the size of the log files left beside the save.

    bench/soak_memory.py [--game build/release/sword-duel] [--hours 24] [--budget-mib 1]

Exit code 1 when the growth reaches the budget.
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


def run(game, seconds, folder):
    """One run of `seconds` of frame time: wall seconds, battles played, peak RSS in KiB, log bytes."""
    save = folder / "save.db"
    args = [str(game), "--headless", "--quiet", "--autoplay", "--bot-reaction", "0.6", "--seed", "7",
            "--seconds", str(seconds), "--fresh-save", "--save", str(save), "--assets", str(ROOT / "assets")]
    start = time.monotonic()
    with open(folder / "out.txt", "w") as out, open(folder / "err.txt", "w") as err:
        child = subprocess.Popen(args, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"{' '.join(args)} failed (status {status}):\n{(folder / 'err.txt').read_text()}")
    battles = sum(1 for line in (folder / "out.txt").read_text().splitlines() if line.startswith("[bot] battle "))
    logs = sum(p.stat().st_size for p in folder.glob("sword-duel.log*"))
    return wall, battles, usage.ru_maxrss, logs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", default=str(ROOT / "build" / "release" / "sword-duel"))
    parser.add_argument("--hours", type=float, default=24)
    parser.add_argument("--budget-mib", type=float, default=1.0)
    a = parser.parse_args()
    results = []
    for hours in (1, a.hours):
        with tempfile.TemporaryDirectory(prefix="sd-soak-") as d:
            wall, battles, peak, logs = run(a.game, int(hours * 3600), pathlib.Path(d))
        results.append(peak)
        print(f"{hours:g} h of frame time: {wall:.1f} s wall, {battles} battles, peak RSS {peak / 1024:.2f} MiB, "
              f"log files {logs / 1024:.0f} KiB", flush=True)
    growth = (results[1] - results[0]) / 1024
    print(f"growth from hour 1 to hour {a.hours:g}: {growth:.3f} MiB (budget {a.budget_mib:g} MiB)")
    return 0 if growth < a.budget_mib else 1


if __name__ == "__main__":
    sys.exit(main())
