#!/usr/bin/env python3
"""Builds the benchmark workloads once: big/ (one 1 GiB file), tree/ (about
20,000 files of 0-64 KiB in about 1,000 directories up to 5 deep, 8.3 names)
mixed/ (about 2,000 files of 64 KiB to 8 MiB, log-uniform sizes) and huge/
(one directory of 100,000 empty files whose long names need 8.3 aliases)."""
import math
import os
import random
import sys

work = sys.argv[1]
rng = random.Random(1994)
block = os.urandom(8 << 20)


def write(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n


def name83(i):
    return "F%07d.DAT" % i


def build(name, maker):
    top = os.path.join(work, name)
    done = top + ".done"  # beside the tree, so it is not copied with it
    if os.path.exists(done):
        return
    os.makedirs(top, exist_ok=True)
    maker(top)
    open(done, "w").close()


def big(top):
    with open(os.path.join(top, "BIG.DAT"), "wb") as f:
        for _ in range(128):
            f.write(os.urandom(8 << 20))


def tree(top):
    dirs = [top]
    for d in range(1000):
        parent = rng.choice([p for p in dirs if p.count(os.sep) - top.count(os.sep) < 5])
        path = os.path.join(parent, "D%06d" % d)
        os.mkdir(path)
        dirs.append(path)
    for i in range(20000):
        write(os.path.join(rng.choice(dirs), name83(i)), rng.randint(0, 64 << 10))


def mixed(top):
    lo, hi = math.log(64 << 10), math.log(8 << 20)
    for i in range(2000):
        write(os.path.join(top, name83(i)), int(math.exp(rng.uniform(lo, hi))))


def huge(top):
    for i in range(100000):
        open(os.path.join(top, "Holiday photo number %06d.jpeg" % i), "w").close()


build("big", big)
build("tree", tree)
build("mixed", mixed)
build("huge", huge)
