"""userloc, the real binary: the list it writes, checked against the
generator's input (the time-zone database's zone.tab), and a list held by a
reader left alone."""
import fcntl
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from harness import BIN

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../../tools"))
import make_citylist  # noqa: E402

ZONE_TAB = "/usr/share/zoneinfo/zone.tab"


class UserlocTest(unittest.TestCase):

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="heliorama-userloc-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.list = os.path.join(self.dir, "users.nfo")

    def userloc(self):
        return subprocess.run([os.path.join(BIN, "userloc")], cwd=self.dir, capture_output=True,
                              text=True, timeout=20)

    def test_writes_the_whole_list_from_real_places(self):
        with open(self.list, "wb") as f:
            f.write(b"\x11" * 5000)  # an older, longer list is replaced whole
        p = self.userloc()
        self.assertEqual((p.returncode, p.stdout, p.stderr), (0, "", ""))
        with open(self.list, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 291 * 4 + 2)
        values = struct.unpack("<%dh" % (291 * 2 + 1), data)
        self.assertEqual(values[-1], 30000)
        entries = list(zip(values[0:-1:2], values[1:-1:2]))
        self.assertEqual(entries[:5], make_citylist.FIXED_FIRST)
        self.assertEqual(entries[-1], make_citylist.FIXED_LAST)
        # Every other entry is a place of zone.tab on the grid, none twice.
        places = {(x, y) for _, _, x, y, _, _ in make_citylist.places(ZONE_TAB)}
        for k, entry in enumerate(entries[5:-1], 5):
            self.assertIn(entry, places, "entry %d" % k)
        self.assertEqual(len(set(entries)), len(entries))
        # Spread over the world: every one of the 30 most populous countries
        # (those in the map's bounds), by a place of its own.
        chosen = set(entries[5:-1])
        listed = {cc for cc, _, x, y, _, _ in make_citylist.places(ZONE_TAB) if (x, y) in chosen}
        for cc in ("CN", "IN", "US", "ID", "PK", "NG", "BR", "BD", "RU", "MX", "ET", "JP", "PH", "EG", "CD", "VN",
                   "IR", "TR", "DE", "TH", "GB", "FR", "TZ", "ZA", "IT", "KE", "MM", "CO", "KR", "UG"):
            self.assertIn(cc, listed)

    def test_find_gives_the_numbers_for_the_i_key(self):
        cases = [("madrid", 0, "Madrid: 40.4 N, 3.7 W: x 1002, y 741\n", ""),
                 ("Paris", 0, "Paris: 48.9 N, 2.3 E: x 1037, y 789\n", ""),
                 ("New York", 0, "New York: 40.7 N, 74.0 W: x 603, y 742\n", ""),
                 ("new_york", 0, "New York: 40.7 N, 74.0 W: x 603, y 742\n", ""),
                 ("São Paulo", 0, "Sao Paulo: 23.5 S, 46.6 W: x 758, y 377\n", ""),
                 ("40.7N,74.0W", 0, "40.7 N, 74.0 W: x 603, y 742\n"
                  "nearest listed place: New York: 40.7 N, 74.0 W: x 603, y 742\n", ""),
                 ("-33.9,18.4", 0, "33.9 S, 18.4 E: x 1128, y 318\n"
                  "nearest listed place: Maseru: 29.5 S, 27.5 E: x 1180, y 343\n", ""),
                 ("0,180", 0, "0.0 N, 180.0 E: x 0, y 511\n"  # the column the I key takes (0 to 2047)
                  "nearest listed place: Guadalcanal: 9.5 S, 160.2 E: x 1935, y 457\n", ""),
                 ("Nowhere", 1, "", "userloc: no place of the list is named like Nowhere\n")]
        # Decimal numbers only: no exponent, hexadecimal, infinity or second point.
        cases += [(t, 1, "", "userloc: no place of the list is named like %s\n" % t)
                  for t in ("1e1,5", "inf,0", "0x10,0", "1.2.3,4")]
        for city in ("Chicago", "Los Angeles", "Stockholm", "Istanbul", "Singapore", "Bangkok", "Taipei", "Kyiv",
                     "Johannesburg"):
            p = subprocess.run([os.path.join(BIN, "userloc"), "--find", city], capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, city)
        for name, status, out, err in cases:
            p = subprocess.run([os.path.join(BIN, "userloc"), "--find", name], cwd=self.dir,
                               capture_output=True, text=True, timeout=20)
            self.assertEqual((p.returncode, p.stdout, p.stderr), (status, out, err))
        self.assertEqual(os.listdir(self.dir), [])  # finding writes nothing
        # Several at once, each on a line of its own.
        p = subprocess.run([os.path.join(BIN, "userloc"), "--find", "san "], cwd=self.dir,
                           capture_output=True, text=True, timeout=20)
        self.assertEqual(p.stdout, "San Marino: 43.9 N, 12.5 E: x 1095, y 760\n")

    def test_list_held_by_a_reader_is_left_alone_with_a_message(self):
        with open(self.list, "wb") as f:
            f.write(b"\x01\x02\x03\x04")
        with open(self.list, "rb") as reader:
            fcntl.flock(reader, fcntl.LOCK_SH | fcntl.LOCK_NB)  # as globe reads it
            p = self.userloc()
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stderr, "userloc: cannot write users.nfo (in use by globe, or the "
                         "directory is not writable)\n")
        with open(self.list, "rb") as f:
            self.assertEqual(f.read(), b"\x01\x02\x03\x04")
        self.assertEqual(os.listdir(self.dir), ["users.nfo"])  # no temporary left behind


if __name__ == "__main__":
    unittest.main()
