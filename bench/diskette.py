#!/usr/bin/env python3
"""Times ZEFRA against mcopy writing the same small files into a fresh
1.44 MB diskette image: 200 files of 1-12 KiB, about 1.3 MB in all.

    bench/diskette.py [runs]      (default 60; work files in bench/work)

Each run starts from a copy of one formatted image; the tools take turns
and the figures are medians of wall time and of the pairwise ratio.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(here)
runs = int(sys.argv[1]) if len(sys.argv) > 1 else 60
work = os.environ.get("BENCH_WORK", os.path.join(here, "work"))
zefra = os.path.join(repo, "build", "zefra")

for tool in ("mcopy", "mkfs.fat"):
    if shutil.which(tool) is None:
        sys.exit(f"bench needs {tool} (apt-get install mtools dosfstools)")

disk = os.path.join(work, "diskette")
source = os.path.join(disk, "c", "SMALL")
os.makedirs(source, exist_ok=True)
rng = random.Random(1)
for i in range(200):
    path = os.path.join(source, f"F{i:05d}.DAT")
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(rng.randbytes(rng.randint(1000, 12000)))
base = os.path.join(disk, "base.img")
if not os.path.exists(base):
    subprocess.run(["mkfs.fat", "-C", base, "1440"], check=True, stdout=subprocess.DEVNULL)
names = sorted(os.path.join(source, n) for n in os.listdir(source))

env = dict(os.environ, TZ="UTC", MTOOLS_SKIP_CHECK="1",
           ZEFRA_DRIVES=f"C={os.path.join(disk, 'c')};A={os.path.join(disk, 'a.img')}",
           ZEFRA_HOME=os.path.join(disk, "home"))
commands = {
    "zefra": [zefra, "C:\\SMALL\\*.*", "A:", "/BA"],
    "mcopy": ["mcopy", "-i", os.path.join(disk, "a.img")] + names + ["::"],
}


def timed(command):
    shutil.copyfile(base, os.path.join(disk, "a.img"))
    start = time.perf_counter()
    subprocess.run(command, env=env, cwd=os.path.join(disk, "c"), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


times = {name: [] for name in commands}
ratios = []
for _ in range(runs):
    pair = {name: timed(command) for name, command in commands.items()}
    for name, seconds in pair.items():
        times[name].append(seconds)
    ratios.append(pair["zefra"] / pair["mcopy"])

for name, values in times.items():
    print(f"{name:6s} median {statistics.median(values) * 1000:7.2f} ms")
print(f"zefra/mcopy median {statistics.median(ratios):.3f}   (goal <= 1.00)")
