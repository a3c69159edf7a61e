#!/usr/bin/env python3
"""Reads the result lines of a trace file as a stranger would and checks
them against what the screen showed.

usage: trace_results_check.py FILE CHECK...
A CHECK is one of
  NAME=TEXT          the tag's value is TEXT
  NAME~NUMBER/TOL    the tag's value is a number within TOL of NUMBER; NAME
                     may be "A - B", the difference of two tags' numbers
  !NAME              the file has no such tag
  BLOCK#NAME         the data block BLOCK holds as many values as the tag
                     NAME says (e.g. "sa data#data points")
Prints one line per fault; exit status 1 when there is one."""
import sys

import trace_text


def number(tags, name):
    if " - " in name:
        a, b = name.split(" - ")
        return number(tags, a) - number(tags, b)
    return float(tags[name])


def main(path, checks):
    text, tags = trace_text.read(path)
    faults = []
    for check in checks:
        try:
            if check.startswith("!"):
                if check[1:] in tags:
                    faults.append("%s: %r, expected no such line" % (check[1:], tags[check[1:]]))
            elif "#" in check:
                block, name = check.split("#")
                values = trace_text.block_values(text, block)
                if len(values) != int(tags[name]) or not values:
                    faults.append("%s: %d values, expected %s" % (block, len(values), tags[name]))
            elif "~" in check:
                name, want = check.split("~")
                value, tolerance = (float(x) for x in want.split("/"))
                got = number(tags, name)
                if abs(got - value) > tolerance:
                    faults.append("%s: %g, expected %g +- %g" % (name, got, value, tolerance))
            else:
                name, value = check.split("=", 1)
                if tags.get(name) != value:
                    faults.append("%s: %r, expected %r" % (name, tags.get(name), value))
        except (KeyError, ValueError) as e:
            faults.append("%s: unreadable (%s)" % (check, e))
    return trace_text.report(path, faults)


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv[1], sys.argv[2:]) else 1)
