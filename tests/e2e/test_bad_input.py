"""Bad input given to the real programs: each gets its message and exit
status, and nothing is lost or left half-written."""
import os
import shutil
import struct
import subprocess
import unittest

from harness import BIN, ProgramTest, settings_file
from test_makdsk import BANNER, EXITING, FOLDER, HEADER


def pcx(width, height, planes, manufacturer=10):
    header = bytearray(128)
    header[0], header[2], header[3] = manufacturer, 1, 8
    struct.pack_into("<HH", header, 8, width - 1, height - 1)
    header[65] = planes
    return bytes(header) + bytes(64)


class GlobeBadInputTest(ProgramTest):

    def run_globe(self):
        t = self.terminal()
        t.start("globe")
        status = t.exit_status()
        self.assertTerminalRestored(t)
        return status, t.screen().strip()

    def test_bad_maps_end_with_their_message(self):
        cases = [("missing", None), ("wrong manufacturer", pcx(16, 8, 3, manufacturer=11)),
                 ("1 x 1", pcx(1, 1, 3)), ("65,535 x 65,535", pcx(65535, 65535, 3)),
                 ("65,535 x 65,535 paletted", pcx(65535, 65535, 1)), ("empty", b"")]
        self.write("GLOBE.CFG", settings_file())
        for what, data in cases:
            with self.subTest(what):
                if os.path.exists(os.path.join(self.dir, "mundo.pcx")):
                    os.remove(os.path.join(self.dir, "mundo.pcx"))
                if data is not None:
                    self.write("mundo.pcx", data)
                status, screen = self.run_globe()
                self.assertEqual(status, 1)
                self.assertTrue(screen.endswith("Error while loading earth map"), screen)
                self.assertEqual(self.files(), ["GLOBE.CFG"])
                self.assertEqual(self.desktop_lines(), [])
                os.remove(os.path.join(self.dir, ".exit"))

    def test_missing_city_list_with_markers_on(self):
        os.remove(os.path.join(self.dir, "users.nfo"))
        self.write("GLOBE.CFG", settings_file(cityDiameter=1))
        status, screen = self.run_globe()
        self.assertEqual(status, 1)
        self.assertTrue(screen.endswith("Error opening file USERS.NFO"), screen)
        self.assertEqual(self.files(), ["GLOBE.CFG"])
        self.assertEqual(self.desktop_lines(), [])

    def test_truncated_map_and_list_without_end_mark_still_make_images(self):
        with open(os.path.join(self.dir, "mundo.pcx"), "rb") as f:
            self.write("mundo.pcx", f.read(50000))
        self.write("users.nfo", struct.pack("<hhhhh", 1071, 792, 1024, 512, 77))
        self.write("GLOBE.CFG", settings_file(cityDiameter=3))
        t = self.terminal()
        t.start("globe")
        self.wait_published(1)
        t.keys("q")
        self.assertEqual(t.exit_status(), 0)


class MakdskBadInputTest(unittest.TestCase):

    def setUp(self):
        self.dir = os.path.realpath(__import__("tempfile").mkdtemp(prefix="heliorama-bad-"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def makdsk(self, script):
        with open(os.path.join(self.dir, "MAK.DSK"), "w") as f:
            f.write(script)
        env = {"HOME": os.path.join(self.dir, "home"), "PATH": os.environ["PATH"]}
        p = subprocess.run([os.path.join(BIN, "MAKDSK")], cwd=self.dir, env=env,
                           capture_output=True, text=True, timeout=60)
        return p.stdout, p.returncode

    def test_line_of_100000_characters_comes_in_pieces(self):
        line = "".join(chr(ord("a") + k % 26) for k in range(100000))
        out, code = self.makdsk(line + "\n" + FOLDER % ("F", "SKIP"))
        pieces = [line[k:k + 254] for k in range(0, 100000, 254)]
        self.assertEqual(out, HEADER + "".join("\n" + p for p in pieces) + BANNER +
                         "\nFolder Created:\nF\n")
        self.assertEqual(code, 0)

    def test_300_items_with_an_error_in_the_last(self):
        script = "".join(FOLDER % ("F%d" % k, "SKIP") for k in range(1, 300))
        script += "-FOLDER\nWP_DESKTOP\nLast\nSOMETIMES\nA=1\n"
        out, code = self.makdsk(script)
        self.assertEqual(code, 1)
        self.assertEqual(out.count("\nFolder Created:\n"), 299)
        self.assertTrue(out.endswith(BANNER + "Choices are replace and skip." +
                                     "MAKDSK does not know what to do with:\n\nSOMETIMES" +
                                     "\n\n-FOLDER\nWP_DESKTOP\nLast\nSOMETIMES\nA=1\n" + EXITING))
        self.assertEqual(len(os.listdir(os.path.join(self.dir, "home", "Desktop"))), 299)


if __name__ == "__main__":
    unittest.main()
