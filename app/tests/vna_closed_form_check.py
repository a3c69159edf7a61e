#!/usr/bin/env python3
"""Reads a network analyzer trace file as a stranger would and holds its
points against the closed form of the scene's cable (sim/tests/reference.py,
numpy), measured through a reflectometer without error.

usage: vna_closed_form_check.py FILE SCENE.json sweep|dtf|loss|gain [START STOP]
sweep: every point's first value is 20 log10 |S11| and its second value the
       phase of S11 in degrees, at the file's own frequencies;
dtf:   the "dtf data" and the "vna data" blocks hold two values a point, and
       the two strongest reflections of each stand, on the file's own
       distance axis, where the scene puts the fault and the cable's end;
loss:  every point's first value is the cable's loss one way, half of
       20 log10 |S11|, at the file's own frequencies;
gain:  the "vna data" block holds two values a point.
START and STOP (Hz), when given, are the range the file's header must name.
Prints one line per fault; exit status 1 when there is one."""
import json
import os
import sys

import numpy as np

import trace_text

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim",
                                "tests"))
import reference  # noqa: E402


def pairs(text, tag, points, faults):
    values = trace_text.block_values(text, tag)
    if "\t</end %s>" % tag not in text:
        faults.append("the %s block is not closed" % tag)
    if len(values) != 2 * points:
        faults.append("%s: %d values, expected %d" % (tag, len(values), 2 * points))
        return None
    return np.array(values).reshape(points, 2)


def levels(text, tags, scene, faults, share):
    """The block's points, the scene's S11 at the file's own frequencies and
    `share` of its level in dB; none when the block is not whole."""
    points = int(tags["data points"])
    got = pairs(text, "vna data", points, faults)
    if got is None:
        return None
    f = np.linspace(float(tags["frequency start"]), float(tags["frequency stop"]), points)
    s11 = reference.dut_s11(scene, f)
    return got, s11, share * 20 * np.log10(np.abs(s11))


def compare_levels(got, level, faults):
    worst = int(np.argmax(np.abs(got[:, 0] - level)))
    if abs(got[worst, 0] - level[worst]) > 0.02:
        faults.append("point %d: %.4f dB, expected %.4f" % (worst, got[worst, 0], level[worst]))


def check_loss(text, tags, scene, faults):
    found = levels(text, tags, scene, faults, 0.5)
    if found is not None:
        compare_levels(found[0], found[2], faults)


def check_gain(text, tags, scene, faults):
    pairs(text, "vna data", int(tags["data points"]), faults)


def check_sweep(text, tags, scene, faults):
    found = levels(text, tags, scene, faults, 1.0)
    if found is None:
        return
    got, s11, level = found
    compare_levels(got, level, faults)
    # Phases compared on the unit circle: -180 and 180 are one angle.
    turn = np.abs(np.exp(1j * np.radians(got[:, 1])) - np.exp(1j * np.angle(s11)))
    worst = int(np.argmax(turn))
    if turn[worst] > np.radians(0.2):
        faults.append("point %d: phase %.3f deg, expected %.3f" %
                      (worst, got[worst, 1], np.degrees(np.angle(s11[worst]))))


def check_dtf(text, tags, scene, faults):
    points = int(tags["data points"])
    start, stop = float(tags["dtf start"]), float(tags["dtf stop"])
    axis = np.linspace(start, stop, points)
    want = sorted([x["distance_m"] for x in scene["dut"]["faults"]] +
                  [scene["dut"]["cable"]["length_m"]])
    apart = int(2.0 / (axis[1] - axis[0]))
    for tag in ("dtf data", "vna data"):
        got = pairs(text, tag, points, faults)
        if got is None:
            continue
        at = [axis[i] for i in reference.peaks(got[:, 0], len(want), apart)]
        if len(at) != len(want) or any(abs(a - w) > 0.3 for a, w in zip(at, want)):
            faults.append("%s: reflections at %s m, the scene puts them at %s m" %
                          (tag, [round(a, 2) for a in at], want))


CHECKS = {"sweep": check_sweep, "dtf": check_dtf, "loss": check_loss, "gain": check_gain}


def main(path, scene_path, kind, start=None, stop=None):
    text, tags = trace_text.read(path)
    scene = json.load(open(scene_path))
    faults = []
    if start is not None:
        faults += trace_text.tag_faults(tags, {"frequency start": "%010d" % int(start),
                                               "frequency stop": "%010d" % int(stop)})
    CHECKS[kind](text, tags, scene, faults)
    return trace_text.report(path, faults)


if __name__ == "__main__":
    sys.exit(0 if main(*sys.argv[1:6]) else 1)
