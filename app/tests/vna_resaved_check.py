#!/usr/bin/env python3
"""Reads two network analyzer trace files as a stranger would and holds the
second, a recalled trace saved again, against the first, the file recalled:
the same measurement, frequency range, distance range, point count and
results, and the same points in each block the first file holds (each value
to the last digit a file writes, after a pass through single precision). The
recalled file may be of the old line-per-value format.

usage: vna_resaved_check.py SAVED_AGAIN RECALLED
Prints one line per fault; exit status 1 when there is one."""
import sys

import trace_text

SETTINGS = ("measurement id", "frequency start", "frequency stop", "data points", "dtf start",
            "dtf stop", "dtf unit", "calib type", "adc sat gain", "cable loss")
BLOCKS = ("vna data", "dtf data")


def old_format(path):
    """The settings and the sweep block of an old line-per-value file: after
    the kind line "0001" the measurement, start, stop, cable, calibration
    type, cable loss, point count and two values a point."""
    lines = open(path, "rb").read().decode("utf-8").split("\n")
    at = lines.index("0001")
    start, stop, calib, count = (int(lines[at + k]) for k in (2, 3, 5, 7))
    values = [float(v) for v in lines[at + 8:at + 8 + 2 * count]]
    tags = {"frequency start": "%010d" % start, "frequency stop": "%010d" % stop,
            "data points": "%03d" % count, "calib type": str(calib)}
    return tags, {"vna data": values}


def main(path, recalled_path):
    text, tags = trace_text.read(path)
    if open(recalled_path, "rb").read(4) == b"0000":
        recalled, blocks = old_format(recalled_path)
    else:
        recalled_text, recalled = trace_text.read(recalled_path)
        if "measurement id" not in recalled or "frequency start" not in recalled:
            return trace_text.report(recalled_path, ["the recalled file names no setup"])
        blocks = {b: trace_text.block_values(recalled_text, b) for b in BLOCKS}
    faults = trace_text.tag_faults(tags, {k: recalled[k] for k in SETTINGS if k in recalled})
    for block in BLOCKS:
        want = blocks.get(block, [])
        got = trace_text.block_values(text, block)
        if not want:
            if block == "vna data":
                faults.append("the recalled file holds no sweep block")
            continue
        if "\t</end %s>" % block not in text:
            faults.append("the %s block is not closed" % block)
        if len(got) != len(want):
            faults.append("%s: %d values, the recalled file's %d" % (block, len(got), len(want)))
            continue
        # "%.6f" of a float read from "%.6f": at most the two roundings and
        # half a single-precision step apart.
        for i, (g, w) in enumerate(zip(got, want)):
            if abs(g - w) > 1.5e-6 + 1.2e-7 * abs(w):
                faults.append("%s value %d: %.6f, the recalled file's %.6f" % (block, i, g, w))
                break
    return trace_text.report(path, faults)


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv[1], sys.argv[2]) else 1)
