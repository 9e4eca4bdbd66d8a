"""The Debian package tools/test-package.sh built (HELIORAMA_DEB names the
.deb): its files, its fields, and its files read back by their own
checkers."""
import os
import shutil
import subprocess
import tempfile
import unittest

DEB = os.environ.get("HELIORAMA_DEB", "")


@unittest.skipUnless(DEB, "HELIORAMA_DEB names no package (tools/test-package.sh builds one)")
class DebianPackageTest(unittest.TestCase):

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="heliorama-deb-")
        self.addCleanup(shutil.rmtree, self.root)
        subprocess.run(["dpkg-deb", "-x", DEB, self.root], check=True)

    def test_files_fields_and_their_checkers(self):
        listing = subprocess.run(["dpkg-deb", "-c", DEB], check=True, capture_output=True, text=True).stdout
        files = sorted(line.split()[-1] for line in listing.splitlines() if not line.endswith("/"))
        self.assertEqual(files, ["./usr/bin/MAKDSK", "./usr/bin/globe", "./usr/bin/userloc",
                                 "./usr/share/applications/io.heliorama.Globe.desktop",
                                 "./usr/share/doc/heliorama/README.md.gz", "./usr/share/doc/heliorama/changelog.gz",
                                 "./usr/share/doc/heliorama/copyright",
                                 "./usr/share/heliorama/MAK.DSK",
                                 "./usr/share/heliorama/heliorama.png", "./usr/share/heliorama/mundo.pcx",
                                 "./usr/share/heliorama/users.nfo",
                                 "./usr/share/icons/hicolor/128x128/apps/heliorama.png",
                                 "./usr/share/lintian/overrides/heliorama",
                                 "./usr/share/man/man1/MAKDSK.1.gz", "./usr/share/man/man1/globe.1.gz",
                                 "./usr/share/man/man1/userloc.1.gz",
                                 "./usr/share/metainfo/io.heliorama.Globe.metainfo.xml"])
        fields = subprocess.run(["dpkg-deb", "-f", DEB, "Package", "Maintainer", "Depends", "Suggests"], check=True,
                                capture_output=True, text=True).stdout
        self.assertIn("Package: heliorama\n", fields)
        self.assertIn("Maintainer: Heliorama maintainers <maintainers@heliorama.io>\n", fields)
        self.assertIn("libpng16-16", fields)  # computed by Debian's tools from what the programs link
        self.assertIn("xplanet-images", fields.split("Suggests:")[1])  # the night map of city lights
        root = self.root
        for check in (["desktop-file-validate", root + "/usr/share/applications/io.heliorama.Globe.desktop"],
                      ["appstreamcli", "validate", "--no-net", root + "/usr/share/metainfo/io.heliorama.Globe.metainfo.xml"],
                      ["man", "--warnings", "-l", root + "/usr/share/man/man1/globe.1.gz"]):
            if shutil.which(check[0]):
                run = subprocess.run(check, capture_output=True, text=True)
                self.assertEqual((run.returncode, run.stderr), (0, ""), " ".join(check) + "\n" + run.stdout)
        with open(root + "/usr/share/applications/io.heliorama.Globe.desktop") as f:
            self.assertIn("Exec=/usr/bin/globe --hold\n", f.read())
        # The installed script names the packaged programs.
        with open(root + "/usr/share/heliorama/MAK.DSK") as f:
            script = f.read()
        self.assertIn("EXENAME=/usr/bin/globe\n", script)
        self.assertIn("ICONFILE=/usr/share/heliorama/heliorama.png\n", script)
        self.assertNotIn("WP_PROGRAMSFOLDER", script)  # the package has the menu entry


if __name__ == "__main__":
    unittest.main()
