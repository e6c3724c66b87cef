#!/usr/bin/env python3
"""The simulator's start-up in wall time: from the process start to the menu's first presented
frame, and from a mission's Enter (the air-to-air sample, reached through the menus by the key
script the end-to-end runs type) to its first flight frame. Each run is zr4sim itself, headless
at a fixed 66 ms a frame in a fresh copy of the game tree, every presented frame captured; a
frame's time is its capture file's modification time. The figures are the medians of the runs.

Usage: startup_time.py [BUILD_DIR] [RUNS]   (default: build, 10 runs)

The targets: the menu under 1 s, a mission's Enter to its first flight frame under 2 s.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Scan codes and the key script's frames: each key down at its frame, up two frames later, the
# next key four frames on; the menu takes the first key at frame 20.
ENTER, DOWN, FOUR = 0x1C, 0x50, 0x05
RUN_WRITTEN = ["debug.txt", "PlDebug.txt", "ZR4.INI", "ZR4.RES", "simdata/ZR4.RES", "ZR3NET.RES",
               "BDGTEX.TXT", "stdout.txt"]


def mission_script():
    """Mission 4 through the preview pages: the lines and the frame of the last Enter."""
    lines, frame = [], 20

    def key(code):
        nonlocal frame
        lines.append("%d key down 0x%02x" % (frame, code))
        lines.append("%d key up 0x%02x" % (frame + 2, code))
        frame += 4

    key(ENTER)
    for _ in range(5):
        key(DOWN)
    key(ENTER)
    frame += 6
    key(FOUR)
    enter = frame
    key(ENTER)
    return "\n".join(lines) + "\n", enter


def tga_pixels(path):
    """The pixel bytes of an uncompressed TGA file (its header and id skipped)."""
    with open(path, "rb") as f:
        data = f.read()
    return data[18 + data[0]:]


def is_black(path):
    return not any(tga_pixels(path))


def flight_frame(path):
    """A flight frame of the sample: the air start at 14:00 shows a daylit sky and sea, where the
    menus are drawn over the front end's night scene (a mean blue level near 55, about 95 with
    the menu's box open); the flight's frames stay well above 120."""
    px = tga_pixels(path)
    blues = px[0::3 * 97]  # a sparse sample of the pixels' blue bytes
    return sum(blues) > 120 * len(blues)


def one_run(build, script, enter):
    work = tempfile.mkdtemp(prefix="zr4_startup_")
    try:
        tree = os.path.join(work, "game")
        shutil.copytree(os.path.join(build, "game"), tree, symlinks=True)
        for name in RUN_WRITTEN:
            p = os.path.join(tree, name)
            if os.path.exists(p):
                os.remove(p)
        sample = os.path.join(tree, "samples", "missions", "m04-air")
        for name in ("ZR4X10.DAT", "ZR4X10.TXT"):
            shutil.copyfile(os.path.join(sample, name), os.path.join(tree, "simdata", name))
        with open(os.path.join(tree, "ZR4.INI"), "w", newline="") as f:
            f.write("[Sim Cheats]\r\nsimNoCrashes=1\r\nsimInvulnerable=1\r\n")
        keys = os.path.join(tree, "keys.txt")
        with open(keys, "w") as f:
            f.write(script)
        capture = os.path.join(work, "frames")
        os.mkdir(capture)
        env = dict(os.environ, ZR4_HEADLESS="1", ZR4_FRAME_MS="66", ZR4_INPUT=keys,
                   ZR4_CAPTURE=capture, ZR4_FRAMES=str(enter + 60))
        start = time.time_ns()
        subprocess.run([os.path.join(tree, "zr4sim")], cwd=tree, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        frames = sorted(os.listdir(capture))
        paths = [os.path.join(capture, n) for n in frames]
        times = [os.stat(p).st_mtime_ns for p in paths]
        # Frame k of the key script is the k-th presented frame (frame00001.tga the first).
        first = next(i for i, p in enumerate(paths) if not is_black(p))
        flight = next(i for i in range(enter, len(paths)) if flight_frame(paths[i]))
        return ((times[first] - start) / 1e9, (times[flight] - times[enter - 1]) / 1e9, first + 1, flight + 1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    script, enter = mission_script()
    menu, mission = [], []
    for i in range(runs):
        m, e, first, flight = one_run(build, script, enter)
        menu.append(m)
        mission.append(e)
        print("run %2d: menu %.3f s (frame %d), Enter to flight %.3f s (frame %d after the Enter at %d)"
              % (i + 1, m, first, e, flight, enter))
    print("median of %d runs: start to the menu's first frame %.3f s (target under 1 s); "
          "mission Enter to its first flight frame %.3f s (target under 2 s)"
          % (runs, statistics.median(menu), statistics.median(mission)))


if __name__ == "__main__":
    main()
