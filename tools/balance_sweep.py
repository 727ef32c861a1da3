#!/usr/bin/env python3
"""Balance sweep: the autoplay bot at several reaction times, over several seeds, from a fresh
save each run, grinding and shopping as it goes; per reaction and seed the battles it needed to
clear each stage, per reaction and stage the win rate, and the battles' lengths.

    tools/balance_sweep.py [--game build/ci/sword-duel] [--reactions 0.35,0.5,0.8,1.5]
                           [--seeds 5] [--battles 80] [--difficulty normal] [--jobs 4]
                           [--gear-check 0.5,0.8] [--trials 10] [--assets assets]

Each run is a separate headless process (at most --jobs at once) that plays until it has passed
every stage or fought --battles battles. With --gear-check, for each of those reactions and
seeds it also finds the first stage that the starting gear wins at most 20% of the time (--trials
battles on each stage, with the stages before it passed and nothing bought), then plays a fresh
run until that stage is passed and plays the stage --trials times more with the gear it has then.
Prints Markdown tables (the ones docs/balance.md keeps). A stage never cleared shows "-".
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile

BATTLE = re.compile(r'^\[bot\] battle \d+ stage="((?:[^"\\]|\\.)*)" .*?result=(\w+) .*?seconds=([0-9.]+)')
STAGES = [f"Stage{i}" for i in range(1, 7)]
DIFFICULTY = {"easy": 0, "normal": 1, "hard": 2}
# Frame time allowed per battle of a run, menus and shop included: a cap, not a target.
SECONDS_PER_BATTLE = 200


def play(a, reaction, seed, save, battles, fresh=True, extra=()):
    cmd = [a.game, "--headless", "--quiet", "--autoplay", "--bot-reaction", str(reaction), "--seed", str(seed),
           "--bot-difficulty", a.difficulty, "--seconds", str(battles * SECONDS_PER_BATTLE), "--save", save,
           "--assets", a.assets, *extra]
    if fresh:
        cmd.append("--fresh-save")
    proc = subprocess.run(cmd, capture_output=True, text=True, timeout=7200)
    out = proc.stdout
    if "[bot] end reason=stuck" in out or proc.returncode != 0:
        raise RuntimeError(" ".join(cmd) + " failed: " + proc.stderr.strip().splitlines()[-1] if proc.stderr.strip()
                           else " ".join(cmd) + f" exited with {proc.returncode}")
    rows = []
    for line in out.splitlines():
        m = BATTLE.match(line)
        if m:
            rows.append((m.group(1), m.group(2), float(m.group(3))))
    return rows[:battles]


def prepared_save(path, passed, difficulty):
    """A save as a first run leaves it (the game fills in the first-run inventory itself), with the
    stages before `passed` won and the difficulty chosen."""
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int', 'text')), "
               "int_value INTEGER, text_value TEXT) STRICT")
    rows = [(s, 1) for s in STAGES[:passed]]
    rows += [("Settings.Difficulty", DIFFICULTY[difficulty]), ("Settings.DifficultyChosen", 1), ("Settings.TutorialDone", 1)]
    db.executemany("INSERT INTO settings VALUES (?, 'int', ?, NULL)", rows)
    db.execute("PRAGMA user_version = 1")  # the store's schema version
    db.commit()
    db.close()


def win_rate(rows):
    return sum(1 for r in rows if r[1] == "win") / len(rows) if rows else 0.0


def grind(a, reaction, seed, folder):
    save = os.path.join(folder, f"g-r{reaction}-s{seed}.db")
    return reaction, seed, play(a, reaction, seed, save, a.battles)


def gear_check(a, reaction, seed, folder):
    """(wall stage, starting gear's win rate there, the clearing gear's win rate there), or Nones."""
    for i, stage in enumerate(STAGES):
        save = os.path.join(folder, f"c-r{reaction}-s{seed}-{stage}.db")
        prepared_save(save, i, a.difficulty)
        start = win_rate(play(a, reaction, seed, save, a.trials, fresh=False, extra=("--bot-stage", stage)))
        if start <= 0.2:
            break
    else:
        return reaction, seed, None, None, None
    save = os.path.join(folder, f"u-r{reaction}-s{seed}.db")
    rows = play(a, reaction, seed, save, a.battles, extra=("--bot-until", stage))
    if not any(r[0] == stage and r[1] == "win" for r in rows):
        return reaction, seed, stage, start, None
    after = win_rate(play(a, reaction, seed + 100, save, a.trials, fresh=False, extra=("--bot-stage", stage)))
    return reaction, seed, stage, start, after


def pct(x):
    return "-" if x is None else f"{100 * x:.0f}%"


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--game", default=os.path.join(here, "build", "ci", "sword-duel"))
    p.add_argument("--assets", default=os.path.join(here, "assets"))
    p.add_argument("--reactions", default="0.35,0.5,0.8,1.5")
    p.add_argument("--seeds", type=int, default=5)
    p.add_argument("--battles", type=int, default=80, help="the most battles of each run")
    p.add_argument("--difficulty", choices=sorted(DIFFICULTY), default="normal")
    p.add_argument("--gear-check", default="", help="reactions for the gear check (none by default)")
    p.add_argument("--trials", type=int, default=10, help="battles per stage in the gear check")
    p.add_argument("--jobs", type=int, default=4)
    a = p.parse_args()
    if a.battles < 1 or a.trials < 1 or a.seeds < 1:
        p.error("--battles, --trials and --seeds need at least 1")
    reactions = [float(r) for r in a.reactions.split(",") if r]
    checks = [float(r) for r in a.gear_check.split(",") if r]
    runs, checked = {}, {}
    folder = tempfile.mkdtemp(prefix="balance-sweep-")
    try:
        with concurrent.futures.ThreadPoolExecutor(max(1, min(a.jobs, 6))) as pool:
            jobs = [pool.submit(grind, a, r, s, folder) for r in reactions for s in range(1, a.seeds + 1)]
            jobs += [pool.submit(gear_check, a, r, s, folder) for r in checks for s in range(1, a.seeds + 1)]
            for job in concurrent.futures.as_completed(jobs):
                res = job.result()
                if len(res) == 3:
                    runs[(res[0], res[1])] = res[2]
                else:
                    checked[(res[0], res[1])] = res[2:]
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print(f"Difficulty {a.difficulty}; the bot from a fresh save, {a.seeds} seeds per reaction, at most "
          f"{a.battles} battles per run, grinding and shopping.\n")
    print("Battles needed to clear each stage (the battle of the run that first won it):\n")
    print("| reaction (s) | seed | " + " | ".join(STAGES) + " | battles |")
    print("|---|---|" + "---|" * len(STAGES) + "---|")
    for r in reactions:
        cleared = {st: [] for st in STAGES}
        for s in range(1, a.seeds + 1):
            rows = runs.get((r, s), [])
            cells = []
            for st in STAGES:
                n = next((i + 1 for i, x in enumerate(rows) if x[0] == st and x[1] == "win"), None)
                cleared[st].append(n)
                cells.append(str(n) if n else "-")
            print(f"| {r:g} | {s} | " + " | ".join(cells) + f" | {len(rows)} |")
        med = []
        for st in STAGES:
            ns = cleared[st]
            # The median over seeds, a seed that never cleared the stage counting as never.
            ns = sorted(ns, key=lambda n: n if n else float("inf"))
            m = ns[(len(ns) - 1) // 2] if len(ns) % 2 else None
            if len(ns) % 2 == 0:
                lo, hi = ns[len(ns) // 2 - 1], ns[len(ns) // 2]
                m = (lo + hi) / 2 if lo and hi else None
            med.append(f"{m:g}" if m else "-")
        print(f"| {r:g} | median | " + " | ".join(med) + " | |")

    print("\nWin rate per stage (battles won / fought, over every seed):\n")
    print("| reaction (s) | " + " | ".join(STAGES) + " |")
    print("|---|" + "---|" * len(STAGES))
    for r in reactions:
        cells = []
        for st in STAGES:
            rows = [x for s in range(1, a.seeds + 1) for x in runs.get((r, s), []) if x[0] == st]
            won = sum(1 for x in rows if x[1] == "win")
            cells.append(f"{won}/{len(rows)}" if rows else "-")
        print(f"| {r:g} | " + " | ".join(cells) + " |")

    print("\nBattle lengths in seconds, median / max (every battle of every seed):\n")
    print("| reaction (s) | " + " | ".join(STAGES) + " | all |")
    print("|---|" + "---|" * len(STAGES) + "---|")
    for r in reactions:
        every = [x for s in range(1, a.seeds + 1) for x in runs.get((r, s), [])]
        cells = []
        for st in STAGES + [None]:
            secs = [x[2] for x in every if st is None or x[0] == st]
            cells.append(f"{statistics.median(secs):.0f} / {max(secs):.0f}" if secs else "-")
        print(f"| {r:g} | " + " | ".join(cells) + " |")
    if checks:
        print(f"\nGear check ({a.trials} battles each): the first stage that the starting gear wins at most 20% "
              "of the time, and the win rate there of the gear bought by the time it was cleared:\n")
        print("| reaction (s) | seed | stage | starting gear | gear at clear |")
        print("|---|---|---|---|---|")
        for r in checks:
            for s in range(1, a.seeds + 1):
                stage, start, after = checked.get((r, s), (None, None, None))
                print(f"| {r:g} | {s} | {stage or 'none'} | {pct(start)} | {pct(after)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
