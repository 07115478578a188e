#!/usr/bin/env python3
"""The balance table of docs/balance.md: the autoplay player at several skills
over several seeds, kills per match and match length (median and range).

usage: tools/balance.py [--quiver PATH] [--seeds 1,2,...] [--skills 0.2,...]
                        [--minutes M] [--jobs N]

Each run starts from the consent screen with a fresh data folder, headless at
60 frames a second, for M minutes (default 10). Only matches that end with the
archer's death count; a match left for the menu or cut by the end of the run
does not. Without --quiver the Release build in build/release is brought up
to date first. Prints a Markdown table.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MATCH = re.compile(r"^autoplay: match (\d+): (\d+) kills in ([0-9.]+) s \((died|left|playing)\)$")


def build_quiver():
    build = os.path.join(ROOT, "build", "release")
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DQUIVER_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j%d" % (os.cpu_count() or 2), "--target", "quiver"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "src", "app", "quiver")


def play(quiver, seed, skill, minutes):
    with tempfile.TemporaryDirectory(prefix="quiver-balance-") as data:
        out = subprocess.run([quiver, "--headless", "--autoplay=%g" % skill, "--seed", str(seed), "--fixed-dt",
                              "0.016666667", "--frames", str(round(minutes * 3600)), "--data-dir", data],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    matches = []
    for line in out.splitlines():
        m = MATCH.match(line)
        if m and m.group(4) == "died":
            matches.append((int(m.group(2)), float(m.group(3))))
    return seed, skill, matches


def spread(values, fmt):
    if not values:
        return "-"
    return (fmt + " (" + fmt + " to " + fmt + ")") % (statistics.median(values), min(values), max(values))


def main():
    p = argparse.ArgumentParser(description="Autoplay balance table.")
    p.add_argument("--quiver")
    p.add_argument("--seeds", default="1,2,3,4,5")
    p.add_argument("--skills", default="0.2,0.5,0.8,1.0")
    p.add_argument("--minutes", type=float, default=10)
    p.add_argument("--jobs", type=int, default=4)
    a = p.parse_args()
    quiver = a.quiver or build_quiver()
    seeds = [int(s) for s in a.seeds.split(",")]
    skills = [float(s) for s in a.skills.split(",")]
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        runs = list(pool.map(lambda sk: play(quiver, sk[0], sk[1], a.minutes), [(s, k) for k in skills for s in seeds]))

    print("| skill | matches | with a kill | kills per match: median (range) | mean | match length, s: median (range) |"
          " first match: kills; s |")
    print("|---|---|---|---|---|---|---|")
    for skill in skills:
        ms = [m for seed, k, found in runs if k == skill for m in found]
        firsts = [found[0] for seed, k, found in runs if k == skill and found]
        kills = [k for k, _ in ms]
        lengths = [s for _, s in ms]
        scoring = sum(1 for k in kills if k > 0)
        print("| %g | %d | %s | %s | %s | %s | %s |" % (
            skill, len(ms), "%d %%" % round(100 * scoring / len(ms)) if ms else "-", spread(kills, "%g"),
            "%.1f" % statistics.mean(kills) if kills else "-", spread(lengths, "%.0f"),
            "%s; %s" % (spread([k for k, _ in firsts], "%g"), spread([s for _, s in firsts], "%.0f"))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
