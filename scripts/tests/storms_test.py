#!/usr/bin/env python3
"""The storm runner against a stand-in program: a storm that ends with
status 0 passes; one that ends by a signal, leaves a sanitizer report or
never ends fails, names its seed and leaves what replays it; the replay
runs the same script on the same settings; a seed always makes the same
storm.

usage: storms_test.py STORMS_SCRIPT"""
import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

STORMS = sys.argv[1]

# Notes what it was given, then does as STANDIN says.
STANDIN = r"""#!/bin/sh
while [ $# -gt 0 ]; do
    case "$1" in
        --root) root=$2; shift ;;
        --script) script=$2; shift ;;
        --clock) clock=$2; shift ;;
    esac
    shift
done
{
    echo "clock $clock"
    echo "mode $(cat "$root/FlashFX Disk/System/mode.txt" 2>/dev/null || echo none)"
    echo "language $(cat "$root/FlashFX Disk/System/language.txt")"
    echo "scene $(tr -d ' \n' < "$root/scene.json")"
    echo "script $(md5sum < "$script" | cut -c1-32)"
} >> "$SEEN"
case "$STANDIN" in
    segv) kill -SEGV $$ ;;
    asan) echo "==1==ERROR: AddressSanitizer: heap-use-after-free" >&2 ;;
    hang) exec sleep 600 ;;
esac
exit 0
"""


class Storms(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="storms-test-")
        work = Path(self.work.name)
        self.bin = work / "bin"
        self.image = work / "image"
        self.failures = work / "failures"
        self.seen = work / "seen"
        self.bin.mkdir()
        (self.bin / "celvane").write_text(STANDIN)
        (self.bin / "celvane").chmod(0o755)
        (self.image / "FlashFX Disk" / "System").mkdir(parents=True)
        (self.image / "scene.json").write_text('{"board": {"serial": "SIM00001"}}')

    def tearDown(self):
        self.work.cleanup()

    def storms(self, *args, standin="pass"):
        env = dict(os.environ, STANDIN=standin, SEEN=str(self.seen))
        return subprocess.run([sys.executable, STORMS, "--bin", str(self.bin), "--image",
                               str(self.image), "--failures", str(self.failures)] + list(args),
                              env=env, capture_output=True, text=True, timeout=300)

    def runs_seen(self):
        return self.seen.read_text().split("clock ")[1:]

    def test_a_seed_makes_one_storm(self):
        shown = [subprocess.run([sys.executable, STORMS, "--show", str(seed)],
                                capture_output=True, text=True, check=True).stdout
                 for seed in (5, 5, 6)]
        self.assertEqual(shown[0], shown[1])
        self.assertNotEqual(shown[0], shown[2])
        run = self.storms("--seeds", "5,5")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        first, second = self.runs_seen()
        self.assertEqual(first, second)

    def test_a_storm_that_ends_normally_passes_on_its_settings(self):
        settings = json.loads(subprocess.run([sys.executable, STORMS, "--show", "3"],
                                             capture_output=True, text=True,
                                             check=True).stdout.split("\n}\n")[0] + "}")
        run = self.storms("--seeds", "3")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("passed storm-3", run.stdout)
        seen = self.runs_seen()[0]
        self.assertIn("language %d" % settings["language"], seen)
        self.assertTrue(seen.startswith(settings["clock"]))
        # The scene's settings merged into the image's own.
        self.assertIn('"serial":"SIM00001"', seen)
        self.assertFalse(self.failures.exists())

    def test_a_failing_storm_names_its_seed_and_replays(self):
        for standin, what in (("segv", "ended by SIGSEGV"), ("asan", "a sanitizer report")):
            with self.subTest(standin):
                run = self.storms("--seeds", "11", standin=standin)
                self.assertEqual(run.returncode, 1)
                self.assertIn("FAILED storm-11: " + what, run.stdout)
                kept = self.failures / "storm-11"
                stored = json.loads((kept / "storm.json").read_text())
                self.assertEqual(stored["seed"], 11)
                self.assertTrue((kept / "script.txt").read_text().endswith("quit\n"))
                replay = self.storms("--replay", str(kept / "storm.json"), standin=standin)
                self.assertEqual(replay.returncode, 1)
                self.assertIn(what, replay.stdout)
                # The replay ran the storm's own script on its own settings.
                runs = self.runs_seen()
                self.assertEqual(runs[-1], runs[-2])
                self.seen.unlink()

    def test_a_storm_that_never_ends_is_a_hang(self):
        run = self.storms("--seeds", "2", "--keys", "10", "--time-limit", "2", standin="hang")
        self.assertEqual(run.returncode, 1)
        self.assertIn("FAILED storm-2: no end (a hang)", run.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
