#!/usr/bin/env python3
"""Balance sweep: the autoplay bot at several reaction times, over several seeds, from a fresh
save each run; per reaction and stage, the battles won and lost and the median battle length.

    tools/balance_sweep.py [--game build/ci/sword-duel] [--reactions 0.35,0.5,0.8,1.5]
                           [--seeds 5] [--seconds 1500] [--jobs 6] [--assets assets]

Prints a Markdown table (the one docs/balance.md keeps). Each run is a separate headless process;
at most --jobs run at once. A stage the bot never reached shows "-".
"""
import argparse
import concurrent.futures
import os
import re
import statistics
import subprocess
import sys
import tempfile

BATTLE = re.compile(r'^\[bot\] battle \d+ stage="((?:[^"\\]|\\.)*)" .*?result=(\w+) .*?seconds=([0-9.]+)')


def run(game, assets, reaction, seed, seconds, folder):
    save = os.path.join(folder, f"r{reaction}-s{seed}.db")
    cmd = [game, "--headless", "--quiet", "--autoplay", "--bot-reaction", str(reaction), "--seed", str(seed),
           "--seconds", str(seconds), "--save", save, "--fresh-save", "--assets", assets]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=3600).stdout
    battles = []
    for line in out.splitlines():
        m = BATTLE.match(line)
        if m:
            battles.append((m.group(1), m.group(2), float(m.group(3))))
    return reaction, seed, battles


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--game", default=os.path.join(here, "build", "ci", "sword-duel"))
    p.add_argument("--assets", default=os.path.join(here, "assets"))
    p.add_argument("--reactions", default="0.35,0.5,0.8,1.5")
    p.add_argument("--seeds", type=int, default=5)
    p.add_argument("--seconds", type=float, default=1500, help="frame time of each run")
    p.add_argument("--jobs", type=int, default=6)
    a = p.parse_args()
    reactions = [float(r) for r in a.reactions.split(",")]
    stages = [f"Stage{i}" for i in range(1, 7)]
    results = {}  # (reaction, stage) -> list of (result, seconds)
    longest = {}
    with tempfile.TemporaryDirectory() as folder, concurrent.futures.ThreadPoolExecutor(max(1, min(a.jobs, 6))) as pool:
        jobs = [pool.submit(run, a.game, a.assets, r, s, a.seconds, folder) for r in reactions for s in range(1, a.seeds + 1)]
        for job in concurrent.futures.as_completed(jobs):
            reaction, seed, battles = job.result()
            for stage, result, secs in battles:
                results.setdefault((reaction, stage), []).append((result, secs))
                longest[reaction] = max(longest.get(reaction, 0), secs)
    print(f"Bot from a fresh save, {a.seeds} seeds per reaction, {a.seconds:g} s of frame time per run.")
    print("Each cell: battles won / lost, median battle length in seconds.\n")
    print("| reaction (s) | " + " | ".join(stages) + " | longest battle (s) |")
    print("|---|" + "---|" * len(stages) + "---|")
    for r in reactions:
        cells = []
        for st in stages:
            rows = results.get((r, st), [])
            if not rows:
                cells.append("-")
                continue
            won = sum(1 for x in rows if x[0] == "win")
            lost = sum(1 for x in rows if x[0] == "lose")
            cells.append(f"{won} / {lost}, {statistics.median(x[1] for x in rows):.0f}")
        print(f"| {r:g} | " + " | ".join(cells) + f" | {longest.get(r, 0):.0f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
