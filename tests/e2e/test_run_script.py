"""tools/run.sh as a newcomer runs it, twice, in a fresh copy of the source
tree: it shows its progress, starts globe, and keeps the user's MAK.DSK."""
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import Terminal

TOP = os.path.realpath(os.path.join(os.path.dirname(__file__), "../.."))


class RunScriptTest(unittest.TestCase):

    def setUp(self):
        self.top = os.path.realpath(tempfile.mkdtemp(prefix="heliorama-runsh-"))
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        # The tracked files as they stand in the working tree.
        self.src = os.path.join(self.top, "src")
        files = subprocess.run(["git", "ls-files", "-z"], cwd=TOP, capture_output=True,
                               check=True).stdout.decode().split("\0")
        for name in filter(None, files):
            os.makedirs(os.path.join(self.src, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(TOP, name), os.path.join(self.src, name))
        runtime = os.path.join(self.top, "rt")
        os.mkdir(runtime, 0o700)
        self.env = {"XDG_RUNTIME_DIR": runtime, "HELIORAMA_LOCK_DIR": runtime, "HELIORAMA_SCREEN": "160x100", "TERM": "xterm",
                    "HELIORAMA_DESKTOP": "log:" + os.path.join(self.top, "desktop.log")}

    def run_script(self, first):
        """run.sh in a terminal up to globe's panel, then Q; the whole
        terminal output. A first start asks for a key to write GLOBE.CFG."""
        t = Terminal(self.top, self.env)
        self.addCleanup(t.close)
        exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in self.env.items())
        t.tmux("new-session", "-d", "-x", "80", "-y", "25", "bash", "--norc", "-c",
               "env %s %s/tools/run.sh; echo run.sh-ended-$?; sleep 600" %
               (exports, shlex.quote(self.src)))
        if first:
            t.wait_for("Press any key to continue.", timeout=600)
            t.keys("x")
        t.wait_for("Q: Quit Heliorama", timeout=600)
        t.keys("q")
        t.wait_for("run.sh-ended-0")
        return t.tmux("capture-pane", "-p", "-S", "-")

    def test_two_runs_keep_the_users_script(self):
        first = self.run_script(True)
        self.assertIn("== Building globe, userloc and MAKDSK", first)
        self.assertRegex(first, r"\[ *\d+%\] Linking CXX executable globe")
        self.assertIn('cd "%s/run" && ./globe' % self.src, first)
        run = os.path.join(self.src, "run")
        self.assertTrue({"globe", "userloc", "MAKDSK", "mundo.pcx", "MAK.DSK", "users.nfo",
                         "GLOBE.CFG"} <= set(os.listdir(run)))

        mine = os.path.join(run, "MAK.DSK")
        with open(mine, "a") as f:
            f.write("My own remark\n")
        with open(mine) as f:
            edited = f.read()
        shipped = os.path.join(self.src, "installer/MAK.DSK")
        later = time.time() + 10
        os.utime(shipped, (later, later))
        with open(shipped, "a") as f:
            f.write("A newer line\n")
        os.utime(shipped, (later, later))

        second = self.run_script(False)
        self.assertIn("Kept your run/MAK.DSK; a newer one ships as installer/MAK.DSK", second)
        self.assertNotIn("Kept your run/mundo.pcx", second)
        with open(mine) as f:
            self.assertEqual(f.read(), edited)


if __name__ == "__main__":
    unittest.main()
