"""--help, --version and unknown arguments of the three programs: what they
print, their status, and that they leave every file alone."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BIN, MAP


class OptionsTest(unittest.TestCase):

    def test_options(self):
        top = tempfile.mkdtemp(prefix="heliorama-options-")
        self.addCleanup(shutil.rmtree, top, ignore_errors=True)
        work, home = os.path.join(top, "run"), os.path.join(top, "home")
        os.mkdir(work)
        os.mkdir(home)
        shutil.copy(MAP, work)
        shutil.copy(os.path.join(os.path.dirname(__file__), "../../installer/MAK.DSK"), work)
        before = sorted(os.listdir(work))
        env = {"HOME": home, "PATH": os.environ["PATH"], "XDG_RUNTIME_DIR": home, "HELIORAMA_LOCK_DIR": home,
               "HELIORAMA_DESKTOP": "none"}
        for program, own in (("globe", "GLOBE.CFG"), ("userloc", "users.nfo"), ("MAKDSK", "MAK.DSK")):
            cases = [
                (["--help"], 0, "Usage: %s [" % program, own, ""),
                (["--version"], 0, "%s (Heliorama) " % program, "", ""),
                (["--bogus"], 2, "", "", "%s: unknown option --bogus (try %s --help)\n" % (program, program)),
                (["help"], 2, "", "", "%s: unknown option help" % program),
                (["--help", "x"], 2, "", "", "%s: one option at most" % program),
            ]
            for args, status, out_start, out_mentions, err_start in cases:
                with self.subTest(program=program, args=args):
                    p = subprocess.run([os.path.join(BIN, program)] + args, cwd=work, env=env,
                                       stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                       timeout=20)
                    self.assertEqual(p.returncode, status, p.stdout + p.stderr)
                    self.assertTrue(p.stdout.startswith(out_start), p.stdout)
                    self.assertIn(out_mentions, p.stdout)
                    self.assertTrue(p.stderr.startswith(err_start), p.stderr)
                    self.assertEqual(p.stderr.count("\n"), 1 if status else 0)
                    if status == 2:
                        self.assertEqual(p.stdout, "")
                    self.assertEqual(sorted(os.listdir(work)), before)
                    self.assertEqual(os.listdir(home), [])


if __name__ == "__main__":
    unittest.main()
