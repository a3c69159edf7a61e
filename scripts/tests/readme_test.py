#!/usr/bin/env python3
"""The README's commands and claims, run as the README writes them, one test
class a section. The commands are read from README.md itself, so that a
change of the README that no longer holds fails here.

`make run` is run as the recipe `make -n run` prints: the build steps it
names are checked, not run (the tree is built; the device root is a copy of
the build's device image in a temporary folder, the ROOT the command is
given), and the recipe's last line, the boot, runs as printed.

usage: readme_test.py SOURCE_DIR BIN_DIR [TestClass...]
environment: CELVANE_DEVICE_IMAGE_DIR, the build's device image"""
import fcntl
import glob
import hashlib
import importlib.machinery
import json
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import types
import unittest

from unprivileged import as_ordinary_user

SOURCE = os.path.realpath(sys.argv[1])
BIN = os.path.realpath(sys.argv[2])
IMAGE = os.environ.get("CELVANE_DEVICE_IMAGE_DIR", "")
# The preset whose tree this is: build/<preset>/bin.
PRESET = os.path.basename(os.path.dirname(BIN))
RUN_INSTRUMENT = os.path.join(SOURCE, "scripts", "run-instrument")

with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
    README = f.read()


def section(title):
    """The text of the README section `## title`."""
    match = re.search(r"^## " + re.escape(title) + r"[^\n]*\n(.*?)(?=^## |\Z)", README,
                      re.S | re.M)
    assert match, "the README has no section " + title
    return match.group(1)


def code_blocks(text):
    """The indented blocks of a section, each a list of lines, indent cut."""
    blocks, block = [], []
    for line in text.splitlines() + [""]:
        if line.startswith("    "):
            block.append(line[4:])
        elif line.strip() or not block:
            if block:
                blocks.append(block)
            block = []
    return blocks


def table_rows(text):
    """The rows of the section's table below its heading row, as cells."""
    rows = [[c.strip() for c in l.strip().strip("|").split("|")]
            for l in text.splitlines() if l.startswith("|")]
    return rows[2:]


def english_ids():
    """The built-in English table: text by string id."""
    with open(os.path.join(SOURCE, "core", "strings", "strings.tsv"), encoding="utf-8") as f:
        return dict(l.rstrip("\n").split("\t", 1) for l in f if "\t" in l)


def flat(text):
    """The text with its line breaks and runs of spaces as single spaces."""
    return " ".join(text.split())


def ticked(text):
    return re.findall(r"`([^`]+)`", text)


def user_env(**extra):
    """The environment of a user without a display; the programs' debug
    output and a surrounding make's flags left out."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "MAKEFLAGS", "MFLAGS", "MAKELEVEL",
                        "CELVANE_DEBUG_LOG", "CELVANE_ROOT")}
    env.update(extra)
    return env


def pixels(png, width, height, left, top):
    """The RGB bytes of a rectangle of a picture (ImageMagick)."""
    return subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (width, height, left, top),
                           "+repage", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout


class ReadmeCase(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isdir(os.path.join(IMAGE, "FlashFX Disk")),
                        "the build's device image %r is missing: build device-image" % IMAGE)
        self.work = tempfile.mkdtemp(prefix="readme-test-")
        self.root = os.path.join(self.work, "device")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def fresh_root(self, root=None):
        """A device root as `make run` lays it out: a copy of the image."""
        root = root or self.root
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(IMAGE, root, symlinks=True)
        return root

    def in_root(self, *parts):
        return os.path.join(self.root, *parts)

    def make_dry_run(self, *words):
        """The recipe lines `make -n` prints for `words` in the source tree."""
        run = subprocess.run(["make", "--no-print-directory", "-n", "-C", SOURCE,
                              "PRESET=" + PRESET] + list(words),
                             env=user_env(), capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.splitlines()

    def local_command(self, words):
        """A command of the README or a recipe with its source-tree paths
        made absolute: the tree's scripts and its programs' folder."""
        bins = {"build/%s/bin" % PRESET, "build/default/bin"}
        out = []
        for w in words:
            if w in bins:
                out.append(BIN)
            elif w.startswith("scripts/"):
                out.append(os.path.join(SOURCE, w))
            else:
                out.append(w)
        return out

    def make_run(self, words, stdin=""):
        """`make run WORDS` on this test's device root, from the work
        folder: the recipe is checked and its boot line run."""
        recipe = self.make_dry_run("run", "ROOT=" + self.root, *words)
        self.check_run_recipe(recipe, self.root)
        boot = shlex.split(recipe[-1])
        env = {}
        while "=" in boot[0]:
            name, value = boot.pop(0).split("=", 1)
            env[name] = value
        return subprocess.run(self.local_command(boot), cwd=self.work, input=stdin,
                              env=user_env(**env), capture_output=True, text=True)

    def check_run_recipe(self, recipe, root):
        # Missing packages first, then only the programs of the device, its
        # root laid out, and the boot on that root.
        self.assertEqual(recipe[0], "scripts/install-deps --stamp build/.deps-checked")
        self.assertEqual(recipe[1], "scripts/configure %s" % PRESET)
        self.assertEqual(shlex.split(recipe[2]),
                         ["scripts/build-progress", "the instrument", "build/" + PRESET, "device"])
        self.assertEqual(shlex.split(recipe[3]),
                         ["scripts/make-device-root", "build/%s/bin" % PRESET, root])
        boot = shlex.split(recipe[4])
        self.assertEqual(boot[1:4], ["scripts/run-instrument", "build/%s/bin" % PRESET, root])
        self.assertEqual(len(recipe), 5, recipe)

    def history(self):
        with open(self.in_root("FlashFX Disk", "HistoryLog.txt"), errors="replace") as f:
            return f.read()

    def celvane(self, *args, stdin="", cwd=None):
        return subprocess.run([os.path.join(BIN, "celvane"), "--root", self.root] + list(args),
                              cwd=cwd or self.work, input=stdin, capture_output=True, text=True,
                              env=user_env(CELVANE_DEBUG_LOG=os.path.join(self.work, "debug")))

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write(text)
        return path


class TwoCommands(ReadmeCase):
    def test_make_targets_do_what_the_readme_says(self):
        self.assertEqual(code_blocks(section("Two commands"))[0],
                         ["make run     # builds the instrument, lays out its device root and "
                          "starts it",
                          "make test    # builds everything and runs every test"])
        # make run: the default device root is build/device of the tree.
        self.check_run_recipe(self.make_dry_run("run"), os.path.join(SOURCE, "build", "device"))
        # make test: packages, everything built, every test run.
        self.assertEqual(self.make_dry_run("test"),
                         ["scripts/install-deps --stamp build/.deps-checked",
                          "scripts/configure %s" % PRESET,
                          "scripts/build-progress everything build/%s all" % PRESET,
                          "scripts/run-tests %s" % PRESET])
        # make asan, make tsan: the tests of a sanitizer build.
        with open(os.path.join(SOURCE, "CMakePresets.json")) as f:
            presets = json.load(f)
        configure = {p["name"]: p for p in presets["configurePresets"]}
        text = section("Two commands")
        for target, sanitizer in (("asan", "address"), ("tsan", "thread")):
            self.assertIn("`make %s`" % target, text)
            recipe = self.make_dry_run(target)
            self.assertEqual(recipe[-2:], ["scripts/build-progress everything build/%s all" % target,
                                           "scripts/run-tests " + target], target)
            self.assertEqual(configure[target]["cacheVariables"]["CELVANE_SANITIZE"], sanitizer)
        # "the tests run eight at a time"
        tests = {p["name"]: p for p in presets["testPresets"]}
        self.assertIn("the tests run eight at a time", flat(text))
        self.assertEqual(tests[PRESET]["execution"]["jobs"], 8)
        # The ctest command the README gives is one ctest takes (listed, not run).
        ctest = re.search(r"`(ctest --preset default -j2)`", text).group(1).split()
        ctest[2] = PRESET
        run = subprocess.run(ctest + ["-N"], cwd=SOURCE, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("`CMAKE_BUILD_PARALLEL_LEVEL=2 make test`", text)

    def test_build_steps_are_about_as_many_as_the_readme_says(self):
        # The counts are those of the default build a fresh machine makes;
        # a sanitizer tree leaves the benchmarks out.
        if PRESET != "default":
            self.skipTest("the README counts the default build's steps")
        text = flat(section("Two commands"))
        run_steps = int(re.search(r"`make run` builds about (\d+) build steps", text).group(1))
        test_steps = int(re.search(r"`make test` all of about (\d+)", text).group(1))
        tree = os.path.dirname(BIN)
        for target, said in (("device", run_steps), ("all", test_steps)):
            commands = subprocess.run(["ninja", "-C", tree, "-t", "commands", target],
                                      capture_output=True, text=True, check=True).stdout
            steps = len(commands.splitlines())
            self.assertLessEqual(abs(steps - said), said // 20, "%s: %d steps" % (target, steps))

    def test_a_build_says_at_once_what_it_builds_and_then_how_far_it_is(self):
        # The build step of `make run` on a small ninja tree that, as a CMake
        # tree does, checks its own manifest on every build (a step that
        # always runs and changes nothing), which stops `ninja -n` after that
        # step: its first line at once with the three steps of the build, a
        # line a step as ninja makes it (not on a terminal), the line again
        # while a step runs long, nothing when everything is built.
        tree = os.path.join(self.work, "tree")
        os.mkdir(tree)
        with open(os.path.join(tree, "build.ninja"), "w") as f:
            f.write("rule cp\n  command = cp $in $out\n  description = copying $out\n"
                    "rule held\n  command = while [ ! -e go ]; do sleep 0.05; done; cp $in $out\n"
                    "rule check\n  command = true\n  restat = 1\n"
                    "rule regen\n  command = touch build.ninja\n"
                    "build always: phony\nbuild stamp: check | always\n"
                    "build build.ninja: regen stamp\n"
                    "build b1: cp a\nbuild b2: held b1\nbuild b3: cp b2\n")
        self.write("tree/a", "x\n")
        self.write("tree/stamp", "")
        os.utime(os.path.join(tree, "stamp"), (1, 1))
        dry = subprocess.run(["ninja", "-C", tree, "-n", "b3"], capture_output=True, text=True)
        self.assertEqual(len([l for l in dry.stdout.splitlines() if l.startswith("[")]), 2)
        progress = os.path.join(SOURCE, "scripts", "build-progress")
        command = [progress, "the test", tree, "b3"]
        env = dict(os.environ, BUILD_PROGRESS_PERIOD="1")
        build = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 text=True, env=env)
        # The held step ends once the line of the step before and a line of
        # its own long run have come: they come while the build goes on.
        lines = []
        for line in build.stderr:
            lines.append(line.rstrip("\n"))
            if "build step 1 of 3 (" in line:
                self.write("tree/go", "")
        self.assertEqual(build.wait(timeout=60), 0, lines)
        self.assertEqual(lines[0], "celvane: building the test: 3 build steps (a first build "
                                   "takes minutes)")
        self.assertRegex(lines[2], r"^celvane: build step 1 of 3 \(\d+ s so far\)$")
        self.assertEqual([l for l in lines if "so far" not in l],
                         [lines[0]] + ["celvane: build step %d of 3" % n for n in (1, 2, 3)])
        self.assertTrue(os.path.isfile(os.path.join(tree, "b3")))
        again = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual((again.returncode, again.stdout + again.stderr), (0, ""))
        # What a failing step says passes through, and the build fails.
        os.remove(os.path.join(tree, "a"))
        os.remove(os.path.join(tree, "b1"))
        failed = subprocess.run(command, capture_output=True, text=True)
        self.assertNotEqual(failed.returncode, 0)
        self.assertIn("'a'", failed.stdout + failed.stderr)

    def test_a_test_run_ends_with_why_tests_were_skipped_and_which_failed(self):
        # The test step of `make test` on a small CTest tree with a preset of
        # the same name: a test that passes, two that fail and one that a
        # test program skips (as GoogleTest prints a skip), run as ctest
        # runs them, then a line a skip with its reason and one line naming
        # the failed tests; the status stays ctest's.
        tree = os.path.join(self.work, "tests")
        os.mkdir(tree)
        self.write("tests/CMakeLists.txt", """cmake_minimum_required(VERSION 3.20)
project(tests NONE)
enable_testing()
add_test(NAME Fine.Passes COMMAND sh -c "echo fine")
add_test(NAME Broken.First COMMAND sh -c "echo broken; exit 1")
add_test(NAME Broken.Second COMMAND sh -c "exit 3")
add_test(NAME Child.Skips COMMAND sh -c "echo 'c.cpp:9: Skipped'; echo 'runs as a child only'; echo '[  SKIPPED ] Child.Skips (0 ms)'")
set_tests_properties(Child.Skips PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
""")
        self.write("tests/CMakePresets.json", json.dumps({
            "version": 3,
            "configurePresets": [{"name": PRESET, "binaryDir": "${sourceDir}/build/" + PRESET,
                                  "generator": "Ninja"}],
            "testPresets": [{"name": PRESET, "configurePreset": PRESET,
                             "output": {"outputOnFailure": True}}]}))
        subprocess.run(["cmake", "--preset", PRESET], cwd=tree, check=True, capture_output=True)
        run = subprocess.run([os.path.join(SOURCE, "scripts", "run-tests"), PRESET], cwd=tree,
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 8, run.stdout + run.stderr)
        self.assertIn("broken", run.stdout)
        self.assertEqual(run.stderr.splitlines()[-2:],
                         ["celvane: skipped Child.Skips: runs as a child only",
                          "celvane: 2 tests failed: Broken.First, Broken.Second"])

    def test_a_device_root_is_about_as_large_as_the_readme_says(self):
        # The AddressSanitizer build's programs are larger: the README gives both.
        sizes = re.search(r"a device root about (\d+) MB \(about (\d+) MB from the AddressSanitizer",
                          flat(section("Two commands")))
        said = int(sizes.group(2 if PRESET == "asan" else 1))
        self.fresh_root()
        used = int(subprocess.run(["du", "-sk", self.root], capture_output=True, text=True,
                                  check=True).stdout.split()[0]) / 1024
        self.assertLessEqual(abs(used - said), said / 4, "%.1f MB" % used)

    def test_install_deps_prints_the_one_line_a_user_needs(self):
        text = flat(section("Two commands"))
        self.assertIn("(`scripts/install-deps`: as root it installs them, otherwise it prints "
                      "the one `apt-get install` line needed)", text)
        # Not as the superuser, who would install: as nobody, with a package
        # query that finds one package missing.
        as_user = as_ordinary_user(self)
        os.chmod(self.work, 0o755)
        fake = os.path.join(self.work, "dpkg-query")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\n'
                    'for p; do :; done\n'
                    '[ "$p" = socat ] && exit 1\n'
                    'printf "install ok installed"\n')
        os.chmod(fake, 0o755)
        run = subprocess.run(as_user + [os.path.join(SOURCE, "scripts", "install-deps")],
                             capture_output=True, text=True,
                             env=user_env(PATH=self.work + ":" + os.environ["PATH"]))
        self.assertEqual(run.returncode, 1, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual([l for l in lines if "apt-get install" in l],
                         ["  apt-get install -y socat"], lines)

    def test_a_built_tree_checks_packages_and_configures_only_after_a_change(self):
        self.assertIn("checks the packages once per change of their list and configures a "
                      "tree once per change of the presets", flat(section("Two commands")))
        # The two scripts in a tree of their own, with a package query and a
        # cmake that only count their calls.
        tree = os.path.join(self.work, "tree")
        os.makedirs(os.path.join(tree, "scripts"))
        for name in ("install-deps", "configure"):
            shutil.copy2(os.path.join(SOURCE, "scripts", name), os.path.join(tree, "scripts"))
        shutil.copy2(os.path.join(SOURCE, "CMakePresets.json"), tree)
        tools = os.path.join(self.work, "tools")
        os.makedirs(tools)
        calls = os.path.join(self.work, "calls")
        fakes = {"dpkg-query": 'echo dpkg-query >>"%s"\nprintf "install ok installed"\n' % calls,
                 "cmake": 'echo cmake >>"%s"\nmkdir -p build/default\n'
                          ': >build/default/build.ninja\n' % calls}
        for name, body in fakes.items():
            with open(os.path.join(tools, name), "w") as f:
                f.write("#!/bin/sh\n" + body)
            os.chmod(os.path.join(tools, name), 0o755)
        env = user_env(PATH=tools + ":" + os.environ["PATH"])

        def run_both():
            open(calls, "w").close()
            said = ""
            for command in (["scripts/install-deps", "--stamp", "build/.deps-checked"],
                            ["scripts/configure", "default"]):
                run = subprocess.run(command, cwd=tree, env=env, capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                said += run.stdout + run.stderr
            with open(calls) as f:
                return f.read().split(), said

        made, said = run_both()
        self.assertEqual(made.count("cmake"), 1)
        self.assertGreater(made.count("dpkg-query"), 1)
        self.assertEqual(said, "celvane: configuring the build tree build/default\n")
        self.assertEqual(run_both(), ([], ""))
        # A changed list of packages is checked again; changed presets
        # configure the tree again.
        def changed_since(stamp, source):
            earlier = os.stat(os.path.join(tree, source)).st_mtime - 10
            os.utime(os.path.join(tree, stamp), (earlier, earlier))

        changed_since("build/.deps-checked", "scripts/install-deps")
        made, _ = run_both()
        self.assertEqual(set(made), {"dpkg-query"})
        changed_since("build/default/.configured", "CMakePresets.json")
        self.assertEqual(run_both()[0], ["cmake"])

    def test_the_layout_leaves_the_root_of_a_running_instrument_alone(self):
        # The image's own root, never laid out again: a held instance lock
        # makes the layout end at once, saying nothing; a free one lets it on.
        lay_out = [os.path.join(SOURCE, "scripts", "make-device-root"), BIN, self.work]
        os.makedirs(os.path.join(self.work, "run"))
        lock_path = os.path.join(self.work, "run", "SpectrumAnalyzer.lock")
        with open(lock_path, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            run = subprocess.run(lay_out, capture_output=True, text=True, env=user_env())
            self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "", ""))
            self.assertEqual(os.listdir(self.work), ["run"])
        loader = importlib.machinery.SourceFileLoader(
            "make_device_root", os.path.join(SOURCE, "scripts", "make-device-root"))
        module = types.ModuleType(loader.name)
        module.__file__ = loader.path
        loader.exec_module(module)
        self.assertFalse(module.instance_running(pathlib.Path(self.work)))

    def test_printf_into_make_run_drives_the_headless_instrument(self):
        text = section("Two commands")
        command = re.search(r"`(printf '[^`]*') \| make run`", text.replace("\n", " ")).group(1)
        stdin = subprocess.run(["bash", "-c", command], capture_output=True, text=True,
                               check=True).stdout
        self.fresh_root()
        run = self.make_run([], stdin)
        self.assertEqual(run.returncode, 0, run.stderr)
        log = self.in_root("celvane.log")
        # One line naming the root, the display and the log; the line saying
        # it reads standard input without a window; nothing else.
        lines = (run.stdout + run.stderr).splitlines()
        self.assertEqual(lines[0], "celvane: device root %s; display headless; debug output in %s"
                         % (self.root, log), lines)
        self.assertTrue(lines[1].startswith("celvane: headless: reading the script from "
                                            "standard input"), lines)
        self.assertEqual(len(lines), 2, lines)
        # The debug output went to the log; the picture was written.
        self.assertGreater(os.path.getsize(log), 0)
        self.assertTrue(os.path.getsize(os.path.join(self.work, "first.png")) > 0)


    def test_without_a_window_standard_input_runs_on_the_real_clock(self):
        text = flat(section("Two commands"))
        self.assertIn("without one, or when no window opens, it says so in one line and reads "
                      "script commands from standard input on the real clock", text)
        self.fresh_root()
        recipe = self.make_dry_run("run", "ROOT=" + self.root)
        boot = shlex.split(recipe[-1])
        env = {}
        while "=" in boot[0]:
            name, value = boot.pop(0).split("=", 1)
            env[name] = value
        # No display at all, and a display named that is not there.
        for display, said in (({}, "headless: reading the script from standard input"),
                              ({"DISPLAY": ":1999"}, "--display sdl: no window opens")):
            began = time.monotonic()
            run = subprocess.run(self.local_command(boot), cwd=self.work, input="wait 3000\nquit\n",
                                 env=user_env(**env, **display), capture_output=True, text=True)
            took = time.monotonic() - began
            self.assertEqual(run.returncode, 0, run.stderr)
            lines = run.stderr.splitlines()
            self.assertEqual(len(lines), 2, lines)
            self.assertIn(said, lines[1])
            # The wait is on the wall clock: it takes its three seconds.
            self.assertGreaterEqual(took, 3.0, display)


class FirstSession(ReadmeCase):
    """The first session's block, then the README's command that starts the
    instrument again."""

    def run_block(self):
        block = code_blocks(section("A first session"))[0]
        make_line = block[-1]
        self.assertTrue(make_line.startswith("make run "), make_line)
        shell = "\n".join(block[:-1]).replace("build/device", self.root) + "\n"
        subprocess.run(["bash", "-e", "-c", shell], cwd=self.work, check=True)
        # The make line's words as the shell gives them to make.
        words = subprocess.run(["bash", "-c", "printf '%s\\0' " + make_line[len("make "):]],
                               cwd=self.work, capture_output=True, text=True,
                               check=True).stdout.split("\0")[:-1]
        self.assertEqual(words[0], "run")
        return self.make_run(words[1:])

    def test_the_first_session_and_the_start_again(self):
        self.fresh_root()
        run = self.run_block()
        self.assertEqual(run.returncode, 0, run.stderr)
        first = os.path.join(self.work, "first.png")
        self.assertTrue(os.path.isfile(first), "first.png")
        # Centre 940 MHz, span 20 MHz, in the setup the instrument keeps.
        with open(self.in_root("FlashFX Disk", "My Setups", "Backup", "Backup SA.tws")) as f:
            setup = f.read()
        self.assertRegex(setup, r"<frequency center = 0*940000000>")
        self.assertRegex(setup, r"<frequency span = 0*20000000>")
        with open(self.in_root("FlashFX Disk", "System", "mode.txt")) as f:
            self.assertEqual(f.read().strip(), "2")
        # The trace: the top of the black trace in each of the graph's 705
        # columns. The strongest carrier in the middle (940 MHz), a weaker
        # one at 935.2 MHz to its left, the noise higher on the right.
        graph = pixels(first, 705, 420, 0, 30)
        tops = []
        for x in range(705):
            column = [graph[(y * 705 + x) * 3:(y * 705 + x) * 3 + 3] for y in range(420)]
            tops.append(next((y for y, p in enumerate(column) if p == b"\0\0\0"), 420))
        carrier = min(range(705), key=lambda x: tops[x])
        weaker = min(range(330), key=lambda x: tops[x])
        hz_per_column = 20e6 / 704
        self.assertLessEqual(abs(930e6 + carrier * hz_per_column - 940e6), 2 * hz_per_column)
        self.assertLessEqual(abs(930e6 + weaker * hz_per_column - 935.2e6), 2 * hz_per_column)
        self.assertLess(tops[carrier], tops[weaker])
        noise = lambda xs: sorted(tops[x] for x in xs)[len(xs) // 2]
        self.assertLess(noise(range(560, 700)), noise(range(400, 540)), "the channel on the right")
        # The carrier's level against the graph's grey level lines: the
        # factory scale, +20 dBm at the top line and 10 dB a division.
        grid = [y for y in range(420)
                if graph[y * 705 * 3:(y + 1) * 705 * 3].count(b"\xc0\xc0\xc0") >= 300]
        self.assertGreaterEqual(len(grid), 6, grid)
        division = (grid[-1] - grid[0]) / (len(grid) - 1)
        level = 20.0 - 10.0 * (tops[carrier] - grid[0]) / division
        self.assertLess(abs(level + 30.0), 2.5, "the carrier at %.1f dBm" % level)

        # Start again with the README's command and program options after
        # it: the same settings on the spectrum analyzer.
        again = code_blocks(section("Two commands"))[1]
        self.assertEqual(len(again), 1, again)
        words = shlex.split(again[0])
        # It is the command make run ends with.
        boot = shlex.split(self.make_dry_run("run", "ARGS=")[-1])[1:]
        if PRESET == "default":
            self.assertEqual([w.replace(SOURCE + "/", "") for w in boot], words)
        words = [self.root if w == "build/device" else w for w in self.local_command(words)]
        later = os.path.join(self.work, "again.png")
        script = self.write("again.txt", "wait 3000\nshot %s\nquit\n" % later)
        run = subprocess.run(words + ["--script", script], cwd=self.work, capture_output=True,
                             text=True, env=user_env())
        self.assertEqual(run.returncode, 0, run.stderr)
        # The settings row of the readouts: Start, Span, Centre, Stop.
        self.assertEqual(hashlib.sha1(pixels(later, 705, 16, 0, 455)).digest(),
                         hashlib.sha1(pixels(first, 705, 16, 0, 455)).digest())


class Keys(ReadmeCase):
    def script_names(self):
        """The script names of the keys table, ranges spelt out."""
        names = []
        for row in table_rows(section("Keys")):
            cell = row[2]
            for a, b in re.findall(r"`([^`]+)` \.\. `([^`]+)`", cell):
                (pa, na), (pb, nb) = re.match(r"(.*?)(\d+)$", a).groups(), \
                    re.match(r"(.*?)(\d+)$", b).groups()
                self.assertEqual(pa, pb, cell)
                names += ["key %s%d" % (pa, n) for n in range(int(na), int(nb) + 1)]
            cell = re.sub(r"`[^`]+` \.\. `[^`]+`", "", cell)
            for name in ticked(cell):
                if name == "wheel N":
                    names += ["wheel 2", "wheel -2"]
                elif name == "click X Y":
                    names.append("click 400 300")
                else:
                    names.append("key " + name)
        return names

    def test_every_script_name_of_the_table_is_taken(self):
        names = self.script_names()
        for expected in ("key F8", "key shift+F6", "key F18", "key F20", "key 9", "key POINT",
                         "key DOWN", "wheel -2", "click 400 300"):
            self.assertIn(expected, names)
        self.fresh_root()
        with open(self.in_root("FlashFX Disk", "System", "mode.txt"), "w") as f:
            f.write("2")
        # Every name is taken; a name the program does not know ends the
        # same script at its line.
        for wrong, status in ((None, 0), ("key NOSUCHKEY", 3)):
            lines = ["wait 1000"] + names + ([wrong] if wrong else []) + ["quit"]
            run = self.celvane("--display", "headless", "--script", "-",
                               stdin="\n".join(lines) + "\n")
            self.assertEqual(run.returncode, status, run.stderr)
            said = [l for l in run.stderr.splitlines() if l.startswith("script line")]
            self.assertEqual(said, ["script line %d: unknown key \"NOSUCHKEY\"" % (len(lines) - 1)]
                             if wrong else [])


    def test_the_tools_screens_exit_ends_the_program(self):
        text = flat(section("Keys"))
        self.assertIn("Ctrl-C (or SIGTERM)", text)
        self.assertIn('the tools screen (menu key 5 of the mode selection, Shift+F5), its soft '
                      'key 8 "Exit", then Yes (Enter)', text)
        with open(os.path.join(SOURCE, "core", "strings", "strings.tsv"), encoding="utf-8") as f:
            english = set(l.split("\t", 1)[1].rstrip("\n") for l in f if "\t" in l)
        self.assertIn("Exit", english)
        self.fresh_root()
        shot = os.path.join(self.work, "after.png")
        run = self.celvane("--display", "headless", "--script", "-",
                           stdin="wait 1500\nkey shift+F5\nwait 500\nkey F8\nwait 500\n"
                                 "key RETURN\nwait 1000\nshot %s\nquit\n" % shot)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertFalse(os.path.exists(shot), "the program ended before the picture")
        self.assertIn("start-up done", self.history())


class Scripts(ReadmeCase):
    def commands(self):
        """The commands of the scripts block, with the variants its
        descriptions name."""
        lines = []
        for line in code_blocks(section("Scripts"))[0]:
            command, description = re.split(r"\s{2,}", line, maxsplit=1)
            lines += command.split(" / ")
            lines += re.findall(r"\((key \S+)", description)
            if command.startswith("power "):
                states = re.search(r"(\w+), (\w+) or (\w+)", description).groups()
                lines += ["power " + s for s in states if "power " + s not in lines]
        return lines

    def test_every_command_of_the_block_runs(self):
        commands = self.commands()
        for expected in ("key F1", "key shift+F3", "down F1", "up F1", "wheel -2",
                         "click 120 300", "wait 500", "shot out.png", "power sleep",
                         "power wake", "power off", "quit"):
            self.assertIn(expected, commands)
        # quit last; power off before it.
        body = [c for c in commands if c not in ("quit", "power off")]
        script = "# a comment line\n" + "\n".join(body + ["power off", "quit"]) + "\n"
        self.fresh_root()
        text = section("Scripts")
        self.assertIn("`--script FILE` reads a file, `--script -`", flat(text))
        for how in ("file", "standard input"):
            shot = os.path.join(self.work, "out.png")
            if os.path.exists(shot):
                os.remove(shot)
            if how == "file":
                run = self.celvane("--display", "headless", "--script",
                                   self.write("s.txt", script))
            else:
                run = self.celvane("--display", "headless", "--script", "-", stdin=script)
            self.assertEqual(run.returncode, 0, how + ": " + run.stderr)
            self.assertNotIn("script line", run.stderr, how)
            self.assertTrue(os.path.isfile(shot), how)


def key_road(text):
    """The script lines of a key road the README writes in the SDL window's
    names (`Shift+F1 F3 9 4 0 F3`), or None when `text` is no key road."""
    names = {"Enter": "RETURN", "Escape": "ESCAPE", ".": "POINT", "-": "MINUS",
             "Up": "UP", "Down": "DOWN", "Left": "LEFT", "Right": "RIGHT"}
    lines = []
    for word in text.split():
        if re.fullmatch(r"(Shift\+)?F[1-8]", word):
            lines.append("key " + word.replace("Shift+", "shift+"))
        elif re.fullmatch(r"\d", word) or word in names:
            lines.append("key " + names.get(word, word))
        else:
            return None
    return lines


class EverydayTasks(ReadmeCase):
    """The tasks' key roads, typed in their order in one session on a new
    device root, each followed by time for a sweep: every key is taken, and
    the files the tasks name are where they say."""

    def tasks(self):
        tasks = re.findall(r"^- \*\*(.+?)\*\*(.*?)(?=^- |\Z)", section("Everyday tasks"),
                           re.S | re.M)
        self.assertEqual(len(tasks), 6, [t for t, _ in tasks])
        return [(title, [road for road in map(key_road, ticked(flat(body))) if road])
                for title, body in tasks]

    def test_the_tasks_keys_do_what_the_readme_says(self):
        self.fresh_root()
        script, shots = [], []
        for n, (title, roads) in enumerate(self.tasks()):
            self.assertTrue(roads, title)
            for road in roads:
                script += road + ["wait 3000"]
            shots.append(os.path.join(self.work, "task%d.png" % n))
            script.append("shot " + shots[-1])
        session = self.write("tasks.txt", "\n".join(script + ["quit", ""]))
        run = subprocess.run([RUN_INSTRUMENT, BIN, self.root, "--display", "headless", "--script",
                              session], cwd=self.work, capture_output=True, text=True,
                             env=user_env())
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertNotIn("script line", run.stderr)
        for shot in shots:
            self.assertTrue(os.path.isfile(shot), shot)
        # The quick save's file, named by the measurement and the time, holds
        # the carrier of the scene at 940 MHz; the USB copy is the same file.
        traces = glob.glob(os.path.join(glob.escape(self.in_root("FlashFX Disk", "My Traces")),
                                        "*.twf"))
        self.assertEqual(len(traces), 1, traces)
        name = os.path.basename(traces[0])
        self.assertRegex(name, r"^General SA\(\d\d-\d\d \d\d-\d\d-\d\d\)\.twf$")
        check = os.path.join(SOURCE, "app", "tests", "trace_axis_check.py")
        # Debian's interpreter, which has numpy (install-deps installs it).
        self.assertEqual(subprocess.run(["/usr/bin/python3", check, traces[0],
                                         "940000000"]).returncode, 0)
        with open(traces[0], "rb") as f, open(self.in_root("Hard Disk", "My Traces", name),
                                              "rb") as g:
            self.assertEqual(f.read(), g.read())
        # The calibration is kept.
        self.assertTrue(glob.glob(os.path.join(glob.escape(self.in_root("FlashFX Disk", "My Cals")),
                                               "*.cal")))


class Language(ReadmeCase):
    def test_language_file_and_the_texts_the_readme_quotes(self):
        text = section("Language")
        values = dict((lang, code) for code, lang in
                      re.findall(r"`(\d)` (Mandarin|English)", text))
        self.assertEqual(set(values), {"Mandarin", "English"})
        self.assertIn("`build/device/FlashFX Disk/System/language.txt`", text)
        # The menu keys of the mode selection: the same without a language
        # file (English) and with English's number, others with Mandarin's.
        bar = {}
        for lang in ("none", "English", "Mandarin"):
            self.fresh_root()
            if lang != "none":
                with open(self.in_root("FlashFX Disk", "System", "language.txt"), "w") as f:
                    f.write(values[lang] + "\n")
            shot = os.path.join(self.work, lang + ".png")
            run = self.celvane("--display", "headless", "--script", "-",
                               stdin="wait 1500\nshot %s\nquit\n" % shot)
            self.assertEqual(run.returncode, 0, run.stderr)
            bar[lang] = hashlib.sha1(pixels(shot, 705, 37, 0, 563)).hexdigest()
        self.assertEqual(bar["English"], bar["none"])
        self.assertNotEqual(bar["Mandarin"], bar["English"])
        # The texts it quotes are the system's own: the question in the
        # built-in English table, the rows' names in the language library.
        quoted = re.findall(r'"([^"]+)"', flat(text))
        self.assertIn("Exit now so that the new language takes effect?", quoted)
        with open(os.path.join(SOURCE, "core", "strings", "strings.tsv"), encoding="utf-8") as f:
            english = set(l.split("\t", 1)[1].rstrip("\n") for l in f if "\t" in l)
        self.assertIn("Exit now so that the new language takes effect?", english)
        self.assertIn("Chinese", quoted)
        self.assertIn("Chinese", english)
        self.assertIn('rows read "English" and "Chinese"', flat(text))
        # The dialog's key and the row's Mandarin name.
        self.assertIn('its "Select" key', flat(text))
        self.assertIn("Select", english)
        self.assertIn('in Mandarin that row reads "中文"', flat(text))
        with open(os.path.join(SOURCE, "language", "strings-zh.tsv"), encoding="utf-8") as f:
            mandarin = dict(l.rstrip("\n").split("\t", 1) for l in f if "\t" in l)
        self.assertEqual(mandarin.get("64198"), "中文")
        self.assertEqual(english_ids()["64198"], "Chinese")

    def test_the_language_dialog_ends_the_program_on_yes(self):
        text = flat(section("Language"))
        self.assertIn("on Yes, ends", text)
        self.assertIn("On No it goes on in the new language's texts", text)
        code = dict((lang, c) for c, lang in re.findall(r"`(\d)` (Mandarin|English)", text))
        # The tools screen (menu key 5 of the mode selection), its language
        # key (soft key 6), the second row, OK; then Yes (the default) or No.
        for answer, keys in (("Yes", "key RETURN\n"), ("No", "key RIGHT\nkey RETURN\n")):
            self.fresh_root()
            shot = os.path.join(self.work, "after.png")
            run = self.celvane("--display", "headless", "--script", "-",
                               stdin="wait 1500\nkey F17\nwait 500\nkey F6\nwait 500\n"
                                     "key DOWN\nkey RETURN\nwait 500\n" + keys +
                                     "wait 1000\nshot %s\nquit\n" % shot)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(self.in_root("FlashFX Disk", "System", "language.txt")) as f:
                self.assertEqual(f.read().strip(), code["Mandarin"], answer)
            # Yes ends the program before the script's picture; No goes on.
            self.assertEqual(os.path.isfile(shot), answer == "No", answer)


class FileLocations(ReadmeCase):
    # Where each row of the table is saved to by keys, on the screen the
    # start screen number names (2 the spectrum analyzer, 1 the network
    # analyzer); `wait` lets a sweep come in first.
    SESSIONS = [
        ("2", "wait 5000\n"
              "key shift+F6\nkey F1\nwait 500\n"             # trace: quick save
              "key F5\nkey F1\nwait 1000\nkey F8\n"          # the trace copied to USB
              "key F6\nkey F1\nwait 500\n"                   # screen image: save
              "key F3\nwait 500\nkey RETURN\nwait 3000\n"    # screen image: print, OK
              "key F20\nkey F1\nwait 1000\nkey F8\nwait 1000\n"  # setup: quick save
              # a new upper limit line, saved
              "key shift+F5\nkey F8\nkey F1\nkey F4\nkey F2\nkey ESCAPE\nkey F5\nkey F7\n"
              "key RETURN\nwait 1000\n"),
        ("1", "wait 5000\nkey F14\nkey F1\nwait 3000\nkey F2\nwait 3000\nkey F3\nwait 5000\n"),
    ]
    # What each row's place holds after the sessions.
    SAVED = {
        "saved setups": r".*\.tws",
        "saved traces": r".*\.twf",
        "screen pictures": r"Screen\d+\.bmp",
        "cable, band, antenna and limit lists": r"LimitMaskTypeSettings\.csv",
        "calibrations": r".*\.cal",
        "print jobs": r"LPT1-\d{4}\.prn",
        "debug output of the programs": r"celvane\.log",
    }

    def test_each_place_of_the_table_is_where_a_save_lands(self):
        text = section("Where the instrument keeps its files")
        places = {row[0]: ticked(row[1]) for row in table_rows(text)}
        self.assertEqual(set(places), set(self.SAVED))
        # A fresh root has the flash volume's folders and the USB storage.
        self.fresh_root()
        for where in sum(places.values(), []):
            if where.startswith("FlashFX Disk/"):
                self.assertTrue(os.path.isdir(self.in_root(where)), where)
        self.assertTrue(os.path.isdir(self.in_root("Hard Disk")))
        before = set(glob.glob(os.path.join(glob.escape(self.root), "**"), recursive=True))
        # The sessions through the README's start-again command.
        for mode, keys in self.SESSIONS:
            with open(self.in_root("FlashFX Disk", "System", "mode.txt"), "w") as f:
                f.write(mode)
            script = self.write("session.txt", keys + "quit\n")
            run = subprocess.run([RUN_INSTRUMENT, BIN, self.root, "--script", script],
                                 cwd=self.work, capture_output=True, text=True, env=user_env())
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertNotIn("script line", run.stderr)
            if mode == "2":
                log = self.in_root("celvane.log")
                self.assertGreater(os.path.getsize(log), 0)
        for what, wheres in places.items():
            for where in wheres:
                folder, pattern = (where, self.SAVED[what]) if where.endswith("/") else \
                    (os.path.dirname(where), self.SAVED[what])
                if "NNNN" in where:
                    self.assertEqual(os.path.basename(where), "LPT1-NNNN.prn")
                names = [os.path.basename(p) for p in
                         glob.glob(os.path.join(glob.escape(self.in_root(folder)), "*"))
                         if p not in before]
                self.assertTrue(any(re.fullmatch(pattern, n) for n in names),
                                "%s: nothing new in %s (%s)" % (what, where, names))


class Options(ReadmeCase):
    def readme_options(self):
        options = {}
        for line in code_blocks(section("Options"))[0]:
            m = re.match(r"(--\S+)(?: (\S+))?\s{2,}", line)
            if m:
                options[m.group(1)] = m.group(2)
        return options

    def test_help_lists_the_options_of_the_readme(self):
        text = section("Options")
        expected = self.readme_options()
        self.assertEqual(set(expected), {"--display", "--script", "--root", "--clock", "--help"})
        programs = ticked([p for p in text.split("\n\n") if p.strip()][0])
        self.assertIn("celvane", programs)
        for program in programs:
            run = subprocess.run([os.path.join(BIN, program), "--help"], capture_output=True,
                                 text=True, env=user_env())
            self.assertEqual(run.returncode, 0, program)
            listed = {}
            for line in run.stdout.splitlines():
                m = re.match(r"  (--\S+)(?: (\S+))?\s{2,}", line)
                if m:
                    listed[m.group(1)] = m.group(2)
            self.assertEqual(listed, expected, program)

    def test_help_names_every_script_command_of_the_readme(self):
        commands = [l.split()[0] for l in code_blocks(section("Scripts"))[0] if l.strip()]
        self.assertIn("power", commands)
        run = subprocess.run([os.path.join(BIN, "celvane"), "--help"], capture_output=True,
                             text=True, env=user_env())
        self.assertEqual(run.returncode, 0)
        for command in commands:
            self.assertRegex(run.stdout, r"\b%s\b" % command)

    def test_a_direct_start_keeps_its_debug_output_in_the_device_root_log(self):
        text = flat(section("Options"))
        self.assertIn("its debug output goes to `celvane.log` in the device root", text)
        self.fresh_root()
        run = subprocess.run([os.path.join(BIN, "celvane"), "--root", self.root, "--display",
                              "headless", "--script", "-"], cwd=self.work, input="quit\n",
                             capture_output=True, text=True, env=user_env())
        self.assertEqual((run.returncode, run.stdout + run.stderr), (0, ""))
        with open(self.in_root("celvane.log"), errors="replace") as f:
            self.assertIn("CCelvaneApp::ExitInstance", f.read())

    def test_a_mistake_is_answered_in_one_line_with_the_status_the_readme_gives(self):
        text = flat(section("Options"))
        said = re.search(r"A mistake is answered in one line: (.*?)\. ", text).group(1)
        # The README's groups of mistakes and their statuses, in its order.
        groups = [(g, int(s)) for g, s in re.findall(r"(.*?)\(status (\d)\),? ?", said)]
        self.assertEqual([s for _, s in groups], [2, 1], said)
        self.fresh_root()
        missing = os.path.join(self.work, "no-such-folder")
        cases = [
            (0, "an unknown option", ["--display", "headless", "--frobnicate"]),
            (0, "bad value", ["--display", "tv"]),
            (0, "`--script` file that cannot be read",
             ["--display", "headless", "--script", missing]),
            (1, "a missing or unwritable device root",
             ["--display", "headless", "--root", missing]),
        ]
        for group, what, args in cases:
            self.assertIn(what, groups[group][0])
            run = self.celvane(*args)
            self.assertEqual(run.returncode, groups[group][1], what + ": " + run.stderr)
            # The debug output goes to its log: what the user reads is one line.
            self.assertEqual(len(run.stdout.splitlines() + run.stderr.splitlines()), 1,
                             what + ": " + run.stdout + run.stderr)
        # A second instance on the same root: its one line and status, before
        # anything is powered or shown; also when the program is started
        # directly (its debug output on the terminal) and through the boot.
        self.assertIn("a second instance on the same root", groups[1][0])
        self.assertIn("nothing else is printed before it", said + text)
        lock = self.in_root("run", "SpectrumAnalyzer.lock")
        os.makedirs(os.path.dirname(lock), exist_ok=True)
        with open(lock, "w") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            starts = [
                [os.path.join(BIN, "celvane"), "--root", self.root, "--display", "headless"],
                [RUN_INSTRUMENT, BIN, self.root, "--display", "headless"],
            ]
            for start in starts:
                run = subprocess.run(start, cwd=self.work, input="quit\n", capture_output=True,
                                     text=True, env=user_env())
                self.assertEqual(run.returncode, groups[1][1], start)
                self.assertEqual(run.stdout.splitlines() + run.stderr.splitlines(),
                                 ["celvane: the instrument is already running on this device "
                                  "root"], start)
        # Script lines that cannot be carried out: each named by its number,
        # the script going on to its picture, one more line at the end.
        status = int(re.search(r"A script line that cannot be carried out is named by its "
                               r"number, the script goes on, and its end says in one more line "
                               r"how many failed \(status (\d)\)", text).group(1))
        shot = os.path.join(self.work, "after.png")
        run = self.celvane("--display", "headless", "--script", "-",
                           stdin="key NOSUCHKEY\nkey F99X\nshot %s\nquit\n" % shot)
        self.assertEqual(run.returncode, status, run.stderr)
        self.assertEqual(run.stdout.splitlines() + run.stderr.splitlines(),
                         ['script line 1: unknown key "NOSUCHKEY"',
                          'script line 2: unknown key "F99X"',
                          "celvane: 2 script lines could not be carried out"])
        self.assertTrue(os.path.isfile(shot))

    def test_make_run_on_a_root_it_cannot_write_says_so_in_one_line(self):
        text = flat(section("Options"))
        self.assertIn("a missing or unwritable device root", text)
        as_user = as_ordinary_user(self)
        os.chmod(self.work, 0o755)
        # A laid-out root the user cannot write, and one that cannot be laid
        # out in a folder the user cannot write.
        self.fresh_root()
        locked = os.path.join(self.work, "locked")
        os.mkdir(locked)
        for folder in (self.root, locked):
            subprocess.run(["chmod", "-R", "a+rX,a-w", folder], check=True)
        for root in (self.root, os.path.join(locked, "device")):
            recipe = self.make_dry_run("run", "ROOT=" + root, "ARGS=--display headless")
            self.check_run_recipe(recipe, root)
            lines, status = [], 0
            # make runs the recipe's lines in turn and stops at a failing one.
            # On these roots the image builder refuses before it lays out
            # anything: no device image is built here.
            for line in recipe[3:]:
                words = shlex.split(line)
                env = {}
                while "=" in words[0]:
                    name, value = words.pop(0).split("=", 1)
                    env[name] = value
                run = subprocess.run(as_user + self.local_command(words), cwd=self.work,
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                     env=user_env(**env))
                lines += run.stdout.splitlines() + run.stderr.splitlines()
                status = run.returncode
                if status:
                    break
            self.assertEqual(status, 1, root)
            self.assertEqual(len(lines), 1, lines)
            self.assertIn(root, lines[0])

    def test_sim_scene_check_names_every_mistake_one_a_line(self):
        text = section("Options")
        command = re.search(r"`build/default/bin/(sim_scene --check) FILE`",
                            text).group(1).split()
        scene = self.write("scene.json", '{"time_scale": -1,\n'
                                         ' "dut": {"cable": {"length_m": -5}}}\n')
        run = subprocess.run([os.path.join(BIN, command[0])] + command[1:] + [scene],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        lines = run.stdout.splitlines() + run.stderr.splitlines()
        self.assertEqual(len(lines), 2, lines)
        for name, value in (("time_scale", "-1"), ("dut.cable.length_m", "-5")):
            line = next((l for l in lines if (": %s: " % name) in l), "")
            self.assertRegex(line, re.escape("%s: %s is out of range (" % (name, value)) +
                             r".* from [-0-9.,]+ to [-0-9.,]+", lines)
        # The image's own scene is sound: no line.
        run = subprocess.run([os.path.join(BIN, command[0])] + command[1:] +
                             [os.path.join(IMAGE, "scene.json")], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stdout + run.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
