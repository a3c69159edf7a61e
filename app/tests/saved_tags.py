#!/usr/bin/env python3
"""Prints the tag lines of a saved file as "name = value", one a line in
the file's order, a name that comes again numbered ("name #2"); a file
without tags prints its non-blank lines as they stand.

usage: saved_tags.py FILE"""
import sys

import trace_text


def main(path):
    text, _ = trace_text.read(path)
    seen = {}
    lines = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("<") and line.endswith(">") and "=" in line:
            name, value = line[1:-1].split("=", 1)
            name, value = name.strip(), value.strip()
            seen[name] = seen.get(name, 0) + 1
            if seen[name] > 1:
                name = "%s #%d" % (name, seen[name])
            lines.append("%s = %s" % (name, value))
    if not lines:
        lines = [l for l in text.splitlines() if l.strip()]
    print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1])
