#!/usr/bin/env python3
"""Reads a spectrum trace file as a stranger would and finds where its
strongest signal stands on the file's own frequency axis (its "frequency
start", "frequency stop" and "data points" lines).

usage: trace_axis_check.py FILE FREQUENCY_HZ
Prints one line per fault (the peak more than one point away from the
frequency); exit status 1 when there is one."""
import sys

import numpy as np

import trace_text


def main(path, want_hz):
    text, tags = trace_text.read(path)
    start, stop = float(tags["frequency start"]), float(tags["frequency stop"])
    points = int(tags["data points"])
    values = np.array(trace_text.block_values(text, "sa data"))
    faults = []
    if len(values) != points:
        faults.append("%d points, expected %d" % (len(values), points))
    else:
        axis = np.linspace(start, stop, points)
        peak = axis[int(np.argmax(values))]
        step = (stop - start) / (points - 1)
        if abs(peak - want_hz) > step:
            faults.append("the peak stands at %.0f Hz on the axis %.0f..%.0f Hz, expected %.0f Hz"
                          % (peak, start, stop, want_hz))
    return trace_text.report(path, faults)


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv[1], float(sys.argv[2])) else 1)
