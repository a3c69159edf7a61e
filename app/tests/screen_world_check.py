#!/usr/bin/env python3
"""Reads measurement screens from screenshots as a stranger would and holds
them against the world they measure: where the graticule is drawn (its
frame and grid lines found by their colour) and what its scale texts say
give each column a frequency and each row a level; the trace read from the
picture is then held against the scene's closed form.

usage: screen_world_check.py LOOKS.json
LOOKS.json is a list of looks, each an object with:
  name       what the look is (for the report)
  png        the screenshot (read through ImageMagick)
  area       [left, top, right, bottom]: the graph's place on the screen
  colours    {"trace", "grid", "markers": [...]} as "#RRGGBB"
  labels     the level scale's texts as drawn: [[text, top, bottom], ...]
  texts      [[left, top, right, bottom], ...]: the boxes of the graph's scale
             texts (title, level labels, bottom labels), whose letters
             stand over the traces: a column of the plot may show no trace
             only where such a text's letters (in colours["text"]) stand
  start, stop  the x axis's values at the frame's left and right lines
  peaks      [[x, level], ...] that the trace reaches at x, from the scene
  curve      {"kind": ..., "scene": scene.json}: every column's trace where the
             scene puts it (sim/tests/reference.py): "s11" its return loss
             in dB, "loss" the cable's loss one way (half of it), "vswr"
             its standing wave ratio, "gain" the two-port's gain
  markers    [x, ...]: where the marker readouts put each marker
  table_texts  [[left, top, right, bottom], ...]: the marker table's lines
             shown, whose letters (in colours["markers"]) stand over the
             traces as the scale texts' do
  tables     the same boxes, when the trace passes behind them: with a
             curve, it shows in each of their columns where the curve puts
             it, unless a letter's stroke covers it there
  fault      {"scene": scene.json, "sweep": [start, stop, points]}: a
             distance to fault over that frequency sweep, its axis (start,
             stop) at `points` distances in metres, or in the unit of
             "metres" metres when given: the trace peaks at the cable's
             end, at the level of the closed form there
  separators [[left, top, right, bottom, "#RRGGBB"], ...]: areas drawn whole
             in one colour (the lines between the panes)
  covered    [[left, top, right, bottom, pane.png], ...]: panes the graph
             covers, each with a picture of the pane drawn alone: no pixel of
             its place shows a colour the pane draws and the graph does not
  waterfall  2: the graph in the area's upper half with the waterfall below,
             1: the waterfall alone over the area, 3: a waterfall file
             recalled, alone (its colours as a file keeps them); its columns are read on
             the frame of the last look at the area without a waterfall, its
             colours through the colour legend (beside the graph) as levels
Prints one line per fault; exit status 1 when there is one."""
import json
import os
import re
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim",
                                "tests"))
import reference  # noqa: E402

WIDTH, HEIGHT = 800, 600


def read_png(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                         check=False).stdout
    if len(raw) != WIDTH * HEIGHT * 3:
        return None
    return np.frombuffer(raw, dtype=np.uint8).reshape(HEIGHT, WIDTH, 3)


def rgb(text):
    return np.array([int(text[i:i + 2], 16) for i in (1, 3, 5)], dtype=np.uint8)


def mask(image, colour):
    return np.all(image == rgb(colour), axis=2)


def area_image(image, look):
    """The screenshot with only the look's area kept, the rest black."""
    left, top, right, bottom = look["area"]
    kept = np.zeros_like(image)
    kept[top:bottom, left:right] = image[top:bottom, left:right]
    return kept


def inked(image, ink):
    """Pixels of a text in colour `ink` over the face (the commonest colour
    of the image's non-black pixels): the ink itself or a blend of it with
    the face, as a letter's edges are drawn."""
    pixels = image.reshape(-1, 3)
    shown = pixels[np.any(pixels != 0, axis=1)]
    colours, counts = np.unique(shown, axis=0, return_counts=True)
    face = colours[np.argmax(counts)].astype(float)
    i = rgb(ink).astype(float)
    k = int(np.argmax(np.abs(i - face)))
    v = image.astype(float)
    a = (v[..., k] - face[k]) / (i[k] - face[k])
    blend = face + a[..., None] * (i - face)
    return (a > 0) & (a <= 1 + 1e-9) & np.all(np.abs(blend - v) <= 2.0, axis=2)


def lines(grid, axis, share):
    """Indices (rows for axis 1, columns for axis 0) where the grid colour
    covers `share` of the line: the graticule's lines as drawn."""
    cover = grid.mean(axis=axis)
    found = [int(i) for i in np.nonzero(cover >= share)[0]]
    # A line drawn two pixels wide counts once, at its first pixel.
    return [i for k, i in enumerate(found) if k == 0 or found[k - 1] != i - 1]


def number(text):
    m = re.search(r"[-+\u2212]?\d+(?:\.\d+)?", text)
    if not m:
        return None
    return float(m.group(0).replace("\u2212", "-"))


def level_scale(look, rows, faults):
    """The level of a screen row, fitted through the level texts standing at
    the grid lines they name; None when the scale cannot be read."""
    marks = []
    for text, top, bottom in look["labels"]:
        value = number(text)
        below = [r for r in rows if r >= (top + bottom) / 2.0]
        if value is None or not below:
            continue
        marks.append((min(below), value))
    if len(marks) < 2:
        faults.append("the level scale reads %d marks on lines %s" % (len(marks), rows))
        return None
    y = np.array([m[0] for m in marks], dtype=float)
    v = np.array([m[1] for m in marks])
    slope, offset = np.polyfit(y, v, 1)
    worst = np.max(np.abs(offset + slope * y - v))
    if worst > abs(slope):
        faults.append("the level texts stand off their grid lines by %.2f rows" % (worst / slope))
    return slope, offset


def curve_levels(kind, scene, f):
    """What the network analyzer's trace shows of the scene at the
    frequencies f."""
    s11 = np.abs(reference.dut_s11(scene, f))
    if kind == "loss":
        return 10 * np.log10(s11)
    if kind == "vswr":
        return (1 + s11) / (1 - s11)
    if kind == "gain":
        return np.full(f.shape, float(scene["dut"]["gain_db"]))
    return 20 * np.log10(s11)


def check(look, seen=None):
    """`seen` (when given) keeps what the look's graticule read: its frame's
    columns by the area's left and right, and its level scale."""
    faults = []
    image = read_png(look["png"])
    if image is None:
        return ["the screenshot cannot be read"]
    left, top, right, bottom = look["area"]
    area = image[top:bottom, left:right]
    grid = mask(area, look["colours"]["grid"])
    rows = [top + r for r in lines(grid, 1, 0.25)]
    cols = [left + c for c in lines(grid, 0, 0.25)]
    # A marker's line (and the trace over it) standing on an inner grid line
    # hides it, as a flat trace does along a row's line: a gap of two
    # divisions between the frame's lines stands for the one line there.
    for found in (rows, cols):
        if len(found) == 10:
            steps = np.diff(found)
            wide = [k for k, d in enumerate(steps) if d > 1.5 * np.median(steps)]
            if len(wide) == 1:
                k = wide[0]
                found.insert(k + 1, (found[k] + found[k + 1]) // 2)
    # A marker's line on the frame's left or right line hides that line in
    # turn: a column a division beyond the lines found, shown in the grid's
    # and a marker's colours over a quarter of the area's height, stands for
    # it.
    if 9 <= len(cols) < look.get("lines", (11, 11))[1]:
        step = float(np.median(np.diff(cols)))
        marked = np.zeros(area.shape[:2], dtype=bool)
        for colour in look["colours"].get("markers", []):
            marked |= mask(area, colour)
        cover = (grid | marked).mean(axis=0)
        ends = []
        for at in (cols[0] - step, cols[-1] + step):
            ends += [c for c in range(int(round(at)) - 1, int(round(at)) + 2)
                     if left <= c < right and marked[:, c - left].any()
                     and cover[c - left] >= 0.25][:1]
        cols = sorted(cols + ends)
    for name, found, want in zip(("rows", "columns"), (rows, cols), look.get("lines", (11, 11))):
        if len(found) != want:
            faults.append("the graticule has %d lines across its %s, expected %d: %s"
                          % (len(found), name, want, found))
    for l, t, r, b, colour in look.get("separators", []):
        wrong = int(np.count_nonzero(~mask(image[t:b, l:r], colour)))
        if wrong:
            faults.append("the separator (%d,%d)-(%d,%d) misses %d of its %d pixels"
                          % (l, t, r, b, wrong, (r - l) * (b - t)))
    for l, t, r, b, pane_png in look.get("covered", []):
        # The colours the pane draws that the graph shows nowhere else: none
        # of them inside the pane's place.
        pane = read_png(pane_png)
        if pane is None:
            faults.append("the pane's picture %s cannot be read" % pane_png)
            continue
        away = np.ones(image.shape[:2], dtype=bool)
        away[t:b, l:r] = False
        graph_colours = set(map(tuple, image[away].tolist()))
        own = [c for c in set(map(tuple, pane[t:b, l:r].reshape(-1, 3).tolist()))
               if c not in graph_colours]
        inside = image[t:b, l:r]
        shown = sum(int(np.count_nonzero(np.all(inside == np.array(c, dtype=np.uint8), axis=2)))
                    for c in own)
        if shown:
            faults.append("%d pixels of the pane (%d,%d)-(%d,%d) show over the graph in its own "
                          "colours %s" % (shown, l, t, r, b,
                                          ["#%02X%02X%02X" % c for c in own][:4]))
    if len(rows) < 2 or len(cols) < 2:
        return faults
    scale = level_scale(look, rows, faults)
    if scale is None:
        return faults
    slope, offset = scale
    first, last = look.get("frame", (cols[0], cols[-1]))
    if seen is not None:
        if len(cols) == 11:
            seen[(left, right)] = (first, last)
        seen["scale"] = (slope, offset)
        seen["rows"] = rows
    start, stop = look["start"], look["stop"]

    def column(x):
        return first + (x - start) / (stop - start) * (last - first)

    def level(row):
        return offset + slope * row

    # The trace: its topmost pixel in each column of the plot.
    trace = mask(image, look["colours"]["trace"])
    plot = trace[rows[0]:rows[-1] + 1]
    tops = np.full(WIDTH, -1)
    for x in range(first, last + 1):
        hit = np.nonzero(plot[:, x])[0]
        if len(hit):
            tops[x] = rows[0] + int(hit[0])
    # A trace running along a scale text's stroke is hidden there by the
    # letters, which stand over it: the column shows the letters' colour.
    # The marker table's letters stand over the traces the same way, in the
    # markers' colours; a marker's line running the whole height of a line's
    # box is no letter.
    area = area_image(image, look)
    scale_letters = np.zeros(image.shape[:2], dtype=bool)
    if "text" in look["colours"]:
        ink = inked(area, look["colours"]["text"])
        for l, t, r, b in look.get("texts", []):
            scale_letters[t:b, l:r] |= ink[t:b, l:r]
    letters = scale_letters.copy()
    table_ink = np.zeros(image.shape[:2], dtype=bool)
    for c in look["colours"].get("markers", []):
        table_ink |= inked(area, c)
    for l, t, r, b in look.get("table_texts", look.get("tables", [])):
        box = table_ink[t:b, l:r].copy()
        box[:, box.sum(axis=0) >= b - t - 2] = False
        letters[t:b, l:r] |= box

    def under_letters(x, of=letters):
        return of[rows[0]:rows[-1] + 1, x].any()

    missing = [x for x in range(first, last + 1) if tops[x] < 0 and not under_letters(x)]
    if missing:
        faults.append("%d of the plot's columns %d..%d show no trace: %s" %
                      (len(missing), first, last, compress(missing)))
    beyond = [x for x in range(last + 1, min(right, WIDTH)) if trace[top:bottom, x].any()]
    if beyond:
        faults.append("trace pixels right of the frame, in columns %s" % compress(beyond))
    for x_value, want in look.get("peaks", []):
        at = column(x_value)
        x = int(round(at))
        near = [tops[c] for c in range(x - 1, x + 2) if first <= c <= last and tops[c] >= 0]
        if not near:
            faults.append("no trace at %.6g (column %d) for its %.2f peak" % (x_value, x, want))
            continue
        row = min(near)
        # A peak whose top stands behind a scale text is hidden there by the
        # letters over it: they show where its top belongs, the trace below.
        want_row = int(round((want - offset) / slope))
        behind = (row > want_row and under_letters(x) and
                  letters[max(want_row - 1, 0):want_row + 2, max(x - 1, first):x + 2].any())
        # The sweep has a point on the peak: its top stands on the column
        # nearest the peak's place between the frame's lines.
        tops_near = [c for c in range(x - 3, x + 4) if first <= c <= last and tops[c] == row]
        if not behind and not any(abs(c - at) <= 0.5 + 1e-6 for c in tops_near):
            faults.append("the peak at %.6g belongs at column %.2f; its top stands at columns %s"
                          % (x_value, at, compress(tops_near)))
        got = level(row)
        if not behind and abs(got - want) > abs(slope) * 1.0 + 1e-9:
            faults.append("the peak at %.6g (column %d) is drawn at row %d, %.2f on the scale, "
                          "expected %.2f (%.2f a row)" % (x_value, x, row, got, want, abs(slope)))
        # Nor is a higher peak drawn anywhere near it.
        span = range(max(first, x - 8), min(last, x + 8) + 1)
        highest = min((tops[c] for c in span if tops[c] >= 0), default=row)
        if level(highest) > want + abs(slope) * 1.5:
            faults.append("near %.6g the trace reaches %.2f, above the %.2f peak"
                          % (x_value, level(highest), want))
    if look.get("curve"):
        with open(look["curve"]["scene"], encoding="utf-8") as f:
            scene = json.load(f)
        # The scene's return loss over each column and its neighbours (a
        # column's pixels join its point to the one before): the trace's top
        # there lies within that range, a row either way.
        edges = [start + (x - first) / (last - first) * (stop - start) for x in range(first - 1, last + 3)]
        off = []
        for x in range(first, last + 1):
            lo, hi = edges[x - first], edges[x - first + 2]
            f = np.linspace(max(lo, start), min(hi, stop), 16)
            want = curve_levels(look["curve"]["kind"], scene, f)
            if tops[x] >= 0:
                got = level(tops[x])
                if not (want.min() - abs(slope) <= got <= want.max() + abs(slope)):
                    off.append((x, got, want.max()))
        if off:
            x, got, want = off[0]
            faults.append("%d columns stand off the scene's %s, first column %d at %.2f, "
                          "expected %.2f: %s" % (len(off), look["curve"]["kind"], x, got, want,
                                                      compress([o[0] for o in off])))
        # Behind the marker table: in each column of a line's box where the
        # scene puts the trace inside the box, the trace shows there.
        for l, t, r, b in look.get("tables", []):
            behind, hidden = [], []
            for x in range(max(l, first), min(r, last + 1)):
                lo, hi = edges[x - first], edges[x - first + 2]
                f = np.linspace(max(lo, start), min(hi, stop), 16)
                want = curve_levels(look["curve"]["kind"], scene, f)
                # The rows the scene's levels there fall on, a row either way.
                rows_at = sorted(int(round((w - offset) / slope)) for w in (want.min(), want.max()))
                y0, y1 = rows_at[0] - 1, rows_at[1] + 1
                if y1 < t or y0 >= b:
                    continue
                behind.append(x)
                span = slice(max(y0, top), min(y1, bottom - 1) + 1)
                if not trace[span, x].any() and not letters[span, x].any():
                    hidden.append(x)
            if not behind:
                faults.append("the trace passes behind no column of the table's line (%d,%d)-"
                              "(%d,%d): the look shows nothing there" % (l, t, r, b))
            if hidden:
                faults.append("the table's line (%d,%d)-(%d,%d) hides the trace in %d of the %d "
                              "columns it passes behind: %s" % (l, t, r, b, len(hidden),
                                                                 len(behind), compress(hidden)))
    if look.get("fault"):
        # The antenna at the cable's end is the strongest reflection: the
        # trace's highest pixel stands at the cable's length within a column,
        # at the closed form's highest level over the axis's points within a
        # row.
        with open(look["fault"]["scene"], encoding="utf-8") as f:
            scene = json.load(f)
        sweep_start, sweep_stop, points = look["fault"]["sweep"]
        metres = look["fault"].get("metres", 1.0)
        axis = np.linspace(start, stop, int(points)) * metres
        want = float(np.max(reference.dtf_levels(
            scene, np.linspace(sweep_start, sweep_stop, int(points)), axis)))
        end = scene["dut"]["cable"]["length_m"]
        x = int(round(column(end / metres)))
        drawn = [tops[c] for c in range(first, last + 1) if tops[c] >= 0]
        # A top behind a text's letters is hidden there, the letters standing
        # where it belongs.
        want_row = int(round((want - offset) / slope))
        behind = (under_letters(x) and
                  letters[max(want_row - 1, 0):want_row + 2, max(x - 1, first):x + 2].any())
        if drawn and not behind:
            highest = min(drawn)
            at = [c for c in range(first, last + 1) if tops[c] == highest]
            if not any(abs(c - x) <= 1 for c in at):
                faults.append("the cable's end at %.2f m belongs at column %d; the trace peaks "
                              "at columns %s" % (end, x, compress(at)))
            got = level(highest)
            if abs(got - want) > abs(slope) + 1e-9:
                faults.append("the cable's end peaks at row %d, %.2f on the scale, expected "
                              "%.2f (%.2f a row)" % (highest, got, want, abs(slope)))
    if look.get("tables") and not look.get("curve"):
        # Without a curve: the trace is seen behind the table's lines.
        seen = [x for l, t, r, b in look["tables"] for x in range(max(l, first), min(r, last + 1))
                if trace[t:b, x].any()]
        if not seen:
            faults.append("the trace is seen behind no column of the marker table's lines %s"
                          % look["tables"])
    marker_colours = [mask(image, c) for c in look["colours"].get("markers", [])]
    for x_value in look.get("markers", []):
        at = column(x_value)
        x = int(round(at))
        height = rows[-1] - rows[0]
        found = []
        for c in range(first, last + 1):
            column_pixels = sum(int(m[rows[0]:rows[-1], c].sum()) for m in marker_colours)
            if column_pixels > height // 3:
                found.append(c)
        # Within the rounding of the readout's digits (a quarter of a column
        # at most here) of the column its reading names.
        lines_at = [c for c in found if abs(c - at) <= 0.75]
        if not lines_at:
            faults.append("the marker reading %.6g belongs at column %.2f; marker lines stand at %s"
                          % (x_value, at, compress(found)))
        # The line stands behind what it marks: the trace shows on its column,
        # under the marker table too, which the line stops short of.
        for c in lines_at:
            if tops[c] < 0 and not under_letters(c, scale_letters):
                faults.append("the marker line on column %d hides the trace there" % c)
    return faults


RAMP = np.array([(255 - i, 2 * i, 0) if i <= 127 else (255 - i, 511 - 2 * i, 2 * i - 256)
                 for i in range(255)])


def ramp_entries(pixels, tolerance=0):
    """The waterfall's colour ramp read back: the entry 0..254 of each pixel
    (red 255 - i; green 2i, blue 0 up to 127; green 511 - 2i, blue 2i - 256
    above), the nearest one within `tolerance` in each component, -1 for a
    pixel of no ramp colour."""
    off = np.abs(pixels[..., None, :].astype(int) - RAMP).max(axis=-1)
    return np.where(off.min(axis=-1) <= tolerance, off.argmin(axis=-1), -1)


def check_waterfall(look, seen):
    """A look with the waterfall: the graph above it (split) as any graph,
    then the newest rows of the waterfall: a ramp colour in every column of
    the frame and none beyond it, each carrier a column at its frequency
    whose colour reads its level on the legend, and no other column standing
    out of the noise."""
    left, top, right, bottom = look["area"]
    frame = seen.get((left, right))
    if frame is None:
        return ["no look before shows the frame of the area %s" % look["area"]]
    first, last = frame
    faults = []
    middle = top + (bottom - top) // 2
    if look["waterfall"] == 2:
        # The upper half's graticule: the frame's top and five lines, its
        # left line under the legend.
        graph = dict(look, area=[left, top, right, middle + 1], lines=(6, 10), frame=frame)
        faults += check(graph, seen)
    image = read_png(look["png"])
    if image is None:
        return faults + ["the screenshot cannot be read"]
    if look["waterfall"] == 2 and "scale" in seen:
        # The legend beside the graph: ramp entry by row, each row a level.
        slope, offset = seen["scale"]
        legend = {}
        for y, e in enumerate(ramp_entries(image[top:middle, left + 10]), start=top):
            if e >= 0:
                lo, hi = legend.get(int(e), (np.inf, -np.inf))
                legend[int(e)] = (min(lo, offset + slope * y), max(hi, offset + slope * y))
        seen["legend"] = {e: (lo - 2 * abs(slope), hi + abs(slope)) for e, (lo, hi) in legend.items()}
        if len(legend) < 150:
            faults.append("the colour legend shows %d ramp entries" % len(legend))
    legend = seen.get("legend", {})
    # A recalled waterfall comes from a file of five bits a colour: each
    # colour within 7 of its ramp entry, the entry read within 3.
    recalled = look["waterfall"] == 3
    tolerance, near_entries = (7, 3) if recalled else (0, 0)
    wtop = middle if look["waterfall"] == 2 else top
    start, stop = look["start"], look["stop"]

    def column(x):
        return first + (x - start) / (stop - start) * (last - first)

    if look["waterfall"] == 2 and seen.get("rows"):
        # Between the graph's bottom line and the waterfall no trace shows.
        gap = mask(image[seen["rows"][-1] + 1:wtop, first:last + 1], look["colours"]["trace"])
        strays = sorted({first + int(x) for x in np.nonzero(gap)[1]})
        if strays:
            faults.append("trace pixels between the graph (rows to %d) and the waterfall (from "
                          "row %d), in columns %s" % (seen["rows"][-1], wtop, compress(strays)))
    rows = ramp_entries(image[wtop:wtop + 2], tolerance)
    for k, e in enumerate(rows):
        y = wtop + k
        shown = e[first:last + 1]
        missing = [first + int(i) for i in np.nonzero(shown < 0)[0]]
        if missing:
            faults.append("the waterfall's row %d shows no ramp colour in %d of the frame's columns "
                          "%d..%d: %s" % (y, len(missing), first, last, compress(missing)))
        beyond = [x for x in range(last + 1, min(right + 2, WIDTH)) if e[x] >= 0]
        if beyond:
            faults.append("the waterfall's row %d shows beyond the frame, in columns %s"
                          % (y, compress(beyond)))
        if not np.any(shown >= 0):
            continue
        noise = float(np.median(shown[shown >= 0]))
        # A column stands out 10 dB (21 entries of 210 over the scale's 100 dB)
        # above the noise.
        out = [first + int(i) for i in np.nonzero((shown >= 0) & (shown < noise - 21))[0]]
        carriers = []
        for hz, want in look.get("peaks", []):
            x = int(round(column(hz)))
            carriers.append(x)
            near = [c for c in range(x - 8, x + 9) if first <= c <= last and e[c] >= 0]
            if not near:
                faults.append("the waterfall's row %d has no column near %.6g (column %d)"
                              % (y, hz, x))
                continue
            best = min(near, key=lambda c: (e[c], abs(c - x)))
            if abs(best - x) > 1:
                faults.append("the waterfall's row %d shows the carrier at %.6g in column %d, "
                              "expected column %d" % (y, hz, best, x))
            if best not in out:
                faults.append("the waterfall's row %d: the carrier at %.6g (column %d, entry %d) "
                              "does not stand out of the noise (entry %.0f)"
                              % (y, hz, best, e[best], noise))
            spans = [legend[k] for k in range(int(e[best]) - near_entries,
                                               int(e[best]) + near_entries + 1) if k in legend]
            reads = (min(s[0] for s in spans), max(s[1] for s in spans)) if spans else None
            if reads is None:
                faults.append("the waterfall's row %d: the colour of the carrier at %.6g (ramp "
                              "entry %d) is not on the legend" % (y, hz, e[best]))
            elif not reads[0] <= want <= reads[1]:
                faults.append("the waterfall's row %d: the carrier at %.6g reads %.2f..%.2f on the "
                              "legend, expected %.2f" % (y, hz, reads[0], reads[1], want))
        stray = [c for c in out if not any(abs(c - x) <= 8 for x in carriers)]
        if stray:
            faults.append("the waterfall's row %d stands out where no carrier is, in columns %s"
                          % (y, compress(stray)))
    below = image[bottom:min(bottom + 3, HEIGHT), left:right]
    if np.any(ramp_entries(below, tolerance) >= 0):
        faults.append("the waterfall reaches below the area, into rows %d.." % bottom)
    return faults


def compress(xs):
    """Runs of numbers as "a-b"."""
    out, i = [], 0
    while i < len(xs):
        j = i
        while j + 1 < len(xs) and xs[j + 1] == xs[j] + 1:
            j += 1
        out.append(str(xs[i]) if i == j else "%d-%d" % (xs[i], xs[j]))
        i = j + 1
    return ",".join(out) if out else "none"


def main(path):
    with open(path, encoding="utf-8") as f:
        looks = json.load(f)
    bad = 0
    seen = {}
    for look in looks:
        for fault in check_waterfall(look, seen) if look.get("waterfall") else check(look, seen):
            print("%s: %s" % (look["name"], fault))
            bad += 1
    return bad == 0


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv[1]) else 1)
