"""MAKDSK on real scripts: whole standard output, exit status, and the
folders and launchers it leaves in a private HOME."""
import hashlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from desktops import end_session_bus
from harness import BIN, MAP, settings_file

HEADER = "MakDsk v1.1\nCreates the Heliorama desktop objects from MAK.DSK"
BANNER = "\n" + "-" * 31 + "MAKDSK.EXE" + "-" * 30 + "\n"
EXITING = "\n\n MAKDSK is exiting to prevent any further errors"
FOLDER = "-FOLDER\nWP_DESKTOP\n%s\n%s\n"


class MakdskTest(unittest.TestCase):

    def setUp(self):
        self.top = os.path.realpath(tempfile.mkdtemp(prefix="heliorama-makdsk-"))
        self.home = os.path.join(self.top, "home")
        self.run_dir = os.path.join(self.top, "run")
        os.mkdir(self.home)
        os.mkdir(self.run_dir)

    def tearDown(self):
        shutil.rmtree(self.top, ignore_errors=True)

    def makdsk(self, script, env=None):
        if script is not None:
            with open(os.path.join(self.run_dir, "MAK.DSK"), "wb") as f:
                f.write(script.encode("latin-1"))
        env = env or {"HOME": self.home, "PATH": os.environ["PATH"]}
        p = subprocess.run([os.path.join(BIN, "MAKDSK")], cwd=self.run_dir, env=env,
                           capture_output=True, timeout=30)
        return p.stdout.decode("latin-1"), p.returncode

    def objects(self):
        found = []
        for root, dirs, files in os.walk(self.home):
            for name in dirs + files:
                path = os.path.relpath(os.path.join(root, name), self.home)
                registry = ".local/share/heliorama"
                if not path.startswith(registry) and not (registry + "/").startswith(path + "/"):
                    found.append(path)
        return sorted(found)

    def read(self, relative):
        with open(os.path.join(self.home, relative)) as f:
            return f.read()

    def test_scripts(self):
        bad_header_item = "-FOLDER \nWP_DESKTOP\nF\nREPLACE\n"
        cases = [
            ("no introduction", FOLDER % ("F", "REPLACE"),
             HEADER + BANNER + "\nFolder Created:\nF\n", 0, ["Desktop", "Desktop/F"]),
            ("introduction only", "Hello\nWorld\n",
             HEADER + "\nHello\nWorld\n" + BANNER, 0, []),
            ("lower-case header and location", "-folder\nwp_desktop\nLow\nskip\n",
             HEADER + BANNER + "\nFolder Created:\nLow\n", 0, ["Desktop", "Desktop/Low"]),
            ("header with a blank", bad_header_item,
             HEADER + BANNER + "MAKDSK does not know what to do with:\n\n-FOLDER " +
             "\n\n-FOLDER \nWP_DESKTOP\nF\nREPLACE\n" + EXITING, 1, []),
            ("bad location", "-FOLDER\nWP DESKTOP\nF\nREPLACE\n",
             HEADER + BANNER + BANNER +
             "The destination CAN NOT have a <, nor a >, nor can it have a space in it\n\n" +
             "MAKDSK does not know what to do with:\n\nWP DESKTOP" +
             "\n\n-FOLDER\nWP DESKTOP\nF\nREPLACE\n" + EXITING, 1, []),
            ("bad mode on the line of the display", "Intro\n" + FOLDER % ("F", "Maybe"),
             HEADER + "\nIntro" + BANNER + BANNER + "Choices are replace and skip." +
             "MAKDSK does not know what to do with:\n\nMAYBE" +
             "\n\n-FOLDER\nWP_DESKTOP\nF\nMaybe\n" + EXITING, 1, []),
            ("remarks after an empty line",
             FOLDER % ("A", "SKIP") + "\nthis remark is skipped\n" + FOLDER % ("B", "SKIP"),
             HEADER + BANNER + "\nFolder Created:\nA\n\nFolder Created:\nB\n", 0,
             ["Desktop", "Desktop/A", "Desktop/B"]),
            ("grave accent title", FOLDER % ("My`Folder", "REPLACE"),
             HEADER + BANNER + "\nFolder Created:\nMy\nFolder\n", 0,
             ["Desktop", "Desktop/My Folder"]),
            ("a hyphen line of an earlier item misleads the display",
             FOLDER % ("-odd", "SKIP") + "\n-BAD\n",
             HEADER + BANNER + "\nFolder Created:\n-odd\n" +
             "MAKDSK does not know what to do with:\n\n-BAD\n\n-odd\nSKIP\n" + EXITING, 1,
             ["Desktop", "Desktop/-odd"]),
            ("creation failure in REPLACE mode", "-FOLDER\nNOWHERE\nX\nREPLACE\n",
             HEADER + BANNER + BANNER + "An error occured while creating the object:" +
             "\nFolder Created:\nX\n", 0, []),
            ("unsafe titles stay inside the location",
             FOLDER % ("../../escape", "REPLACE") + FOLDER % ("..", "REPLACE"),
             HEADER + BANNER + "\nFolder Created:\n../../escape\n\nFolder Created:\n..\n", 0,
             ["Desktop", "Desktop/-..-escape", "Desktop/Untitled"]),
        ]
        for what, script, output, status, objects in cases:
            with self.subTest(what):
                shutil.rmtree(self.home)
                os.mkdir(self.home)
                out, code = self.makdsk(script)
                self.assertEqual(out, output)
                self.assertEqual(code, status)
                self.assertEqual(self.objects(), objects)

    def test_missing_script(self):
        out, code = self.makdsk(None)
        self.assertEqual(out, HEADER + "\n\nThe file MAK.DSK is missing or is in use by another\n"
                         "process.  Please correct error and try again.\n\n")
        self.assertEqual(code, 1)
        self.assertEqual(self.objects(), [])

    def validate(self, launcher):
        check = subprocess.run(["desktop-file-validate", launcher], capture_output=True, text=True)
        self.assertEqual((check.returncode, check.stdout), (0, ""), launcher)

    def test_launchers_start_the_program_as_meant(self):
        # A run directory whose path holds ";", "^", "%", blanks and a quote,
        # a program name with a blank, and a command line with quotes. The
        # result is written whole under another name, then renamed.
        self.run_dir = os.path.join(self.top, 'run; 50% "q" ^x')
        os.mkdir(self.run_dir)
        program = os.path.join(self.run_dir, "show args")
        with open(program, "w") as f:
            f.write('#!/bin/sh\n{ pwd; for a; do printf "[%s]\\n" "$a"; done; } > "$ARGS_OUT.part"\n'
                    'mv "$ARGS_OUT.part" "$ARGS_OUT"\n')
        os.chmod(program, 0o755)
        os.mkdir(os.path.join(self.run_dir, "work"))
        script = ("-FOLDER\nWP_DESKTOP\nTools\nREPLACE\nOBJECTID=<TOOLS>\n\n"
                  "-PROGRAM\nTOOLS\nRun `it\nREPLACE\nEXENAME=~/show args;STARTUPDIR=work\n"
                  'PARAMETERS=-x 5 "My File" 100% %f $HOME a\\b \'q\' ""\n'
                  "ICONFILE=icon.png\nUNKNOWN=ignored\nOBJECTID=<RUNIT>\n")
        out, code = self.makdsk(script)
        self.assertEqual(code, 0, out)
        launcher = os.path.join(self.home, "Desktop/Tools/Run  it.desktop")
        self.assertTrue(os.access(launcher, os.X_OK))
        self.validate(launcher)
        self.assertIn("Icon=%s/icon.png\n" % self.run_dir, self.read(launcher))
        result = os.path.join(self.top, "args")
        subprocess.run(["gio", "launch", launcher], env=dict(os.environ, ARGS_OUT=result),
                       stdin=subprocess.DEVNULL, check=True, timeout=30)
        deadline = time.time() + 10
        while not os.path.exists(result) and time.time() < deadline:
            time.sleep(0.1)
        with open(result) as f:
            self.assertEqual(f.read().splitlines(), [
                os.path.join(self.run_dir, "work"),
                "[-x]", "[5]", "[My File]", "[100%]", "[%f]", "[$HOME]", "[a\\b]", "['q']", "[]"])

    def test_every_object_gets_a_file_of_its_own(self):
        long_title = "\u00e9" * 126 + "x"  # 253 bytes, the longest title line
        prog = "-PROGRAM\n%s\n%s\nREPLACE\nEXENAME=/bin/true\n%s\n"
        script = (FOLDER % ("..", "REPLACE") + FOLDER % ("...", "REPLACE") + FOLDER % (" . .", "SKIP") +
                  "-FOLDER\nWP_DESKTOP\nMine\nREPLACE\nOBJECTID=<my_Folder>\n\n" +
                  prog % ("MY_FOLDER", "Same", "OBJECTID=<A>") + prog % ("my_folder", "Same", "OBJECTID=<B>") +
                  prog % ("MY_FOLDER", "Same", "") + prog % ("WP_DESKTOP", long_title, ""))
        expected = ["Desktop", "Desktop/Mine", "Desktop/Mine/Same (2).desktop",
                    "Desktop/Mine/Same (3).desktop", "Desktop/Mine/Same.desktop", "Desktop/Untitled",
                    "Desktop/Untitled (2)", "Desktop/Untitled (3)",
                    "Desktop/" + "\u00e9" * 120 + ".desktop"]
        for run in (1, 2):  # a second run finds the same files
            with self.subTest(run=run):
                out, code = self.makdsk(script.encode("utf-8").decode("latin-1"))
                self.assertEqual(code, 0, out)
                self.assertNotIn("error", out)
                self.assertEqual(self.objects(), expected)
        with open(os.path.join(self.home, expected[-1]), encoding="utf-8") as f:
            self.assertIn("Name=%s\n" % long_title, f.read())
        for name in expected:
            if name.endswith(".desktop"):
                self.validate(os.path.join(self.home, name))

    def test_replace_moves_a_renamed_folder_with_its_contents(self):
        item = ("-FOLDER\nWP_DESKTOP\n%s\nREPLACE\nOBJECTID=<F>\n\n"
                "-FOLDER\nF\nInner\nREPLACE\nOBJECTID=<INNER>\n\n"
                "-PROGRAM\nINNER\nTool\nREPLACE\nEXENAME=/bin/true\nOBJECTID=<TOOL>\n")
        self.makdsk(item % "Old")
        with open(os.path.join(self.home, "Desktop/Old/note.txt"), "w") as f:
            f.write("the user's own file")
        out, code = self.makdsk(item % "New")
        self.assertEqual(code, 0, out)
        self.assertNotIn("error", out)
        self.assertEqual(self.objects(), ["Desktop", "Desktop/New", "Desktop/New/Inner",
                                          "Desktop/New/Inner/Tool.desktop", "Desktop/New/note.txt"])

    def test_legacy_text_and_nul_bytes(self):
        # Code page 850: "Café Zürich", a program in "Büro".
        out, code = self.makdsk("-PROGRAM\nWP_DESKTOP\nCaf\x82 Z\x81rich\nREPLACE\n"
                                "EXENAME=/opt/B\x81ro/prog\n")
        self.assertEqual(code, 0, out)
        launcher = os.path.join(self.home, "Desktop/Caf\u00e9 Z\u00fcrich.desktop")
        self.validate(launcher)
        with open(launcher, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("Name=Caf\u00e9 Z\u00fcrich\n", text)
        self.assertIn("Exec=/opt/B\u00fcro/prog\n", text)
        # A NUL byte would cut the line short: the item is shown as an error.
        out, code = self.makdsk(FOLDER % ("A\0B", "REPLACE"))
        self.assertEqual(code, 1)
        self.assertEqual(out, HEADER + BANNER + "MAKDSK does not know what to do with:\n\nA" +
                         "\n\n-FOLDER\nWP_DESKTOP\nA\nREPLACE\n" + EXITING)

    def test_home_from_the_password_database(self):
        # nss_wrapper gives this user a passwd entry of our choosing.
        passwd = os.path.join(self.top, "passwd")
        group = os.path.join(self.top, "group")
        with open(group, "w") as f:
            f.write("g:x:%d:\n" % os.getgid())
        env = {"PATH": os.environ["PATH"], "LD_PRELOAD": "libnss_wrapper.so",
               "NSS_WRAPPER_PASSWD": passwd, "NSS_WRAPPER_GROUP": group,
               "ASAN_OPTIONS": "verify_asan_link_order=0"}
        # Without a working preload the real entry would be read, and MAKDSK
        # would write into the real home: shown to work first.
        with open(passwd, "w") as f:
            f.write("u:x:%d:%d::/nss-wrapper-check:/bin/sh\n" % (os.getuid(), os.getgid()))
        probe = subprocess.run(["getent", "passwd", str(os.getuid())], env=env, capture_output=True, text=True)
        if "/nss-wrapper-check:" not in probe.stdout:
            self.skipTest("needs a working libnss_wrapper.so preload (Debian package libnss-wrapper)")
        script = FOLDER % ("F", "REPLACE")
        for home, created in ((self.home, ["Desktop", "Desktop/F"]), ("", [])):
            with self.subTest(home=home):
                shutil.rmtree(self.home)
                os.mkdir(self.home)
                with open(passwd, "w") as f:
                    f.write("u:x:%d:%d::%s:/bin/sh\n" % (os.getuid(), os.getgid(), home))
                out, code = self.makdsk(script, env)
                self.assertEqual(code, 0)
                error = BANNER + "An error occured while creating the object:"
                self.assertEqual(out, HEADER + BANNER + ("" if home else error) + "\nFolder Created:\nF\n")
                self.assertEqual(self.objects(), created)

    def test_launchers_trusted_where_the_desktop_asks(self):
        """XFCE starts a launcher on the desktop with a double-click only when
        its checksum is in the file's metadata, GNOME's desktop icons when it
        is flagged trusted: both are set, read back with gio; a login item
        is not a launcher to double-click and gets neither."""
        for tool in ("gio", "dbus-daemon", "/usr/libexec/gvfsd-metadata"):
            if not shutil.which(tool):
                self.skipTest("needs %s (Debian packages libglib2.0-bin, dbus, gvfs-daemons)" % tool)
        # The bus starts gvfs's metadata store with the bus's own HOME.
        env = {"HOME": self.home, "PATH": os.environ["PATH"]}
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, check=True, env=env)
        address, pid = bus.stdout.split()
        self.addCleanup(end_session_bus, address, int(pid))
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        script = ("-PROGRAM\nWP_DESKTOP\nGlobe\nREPLACE\nEXENAME=/bin/true\n\n"
                  "-PROGRAM\nWP_START\nGlobe\nREPLACE\nEXENAME=/bin/true\n")
        out, code = self.makdsk(script, env)
        self.assertEqual(code, 0, out)

        def metadata(relative):
            info = subprocess.run(["gio", "info", "-a", "metadata::xfce-exe-checksum,metadata::trusted",
                                   os.path.join(self.home, relative)], capture_output=True, text=True, env=env)
            return {k.strip(): v.strip() for k, _, v in
                    (line.partition(": ") for line in info.stdout.splitlines() if "metadata::" in line)}

        with open(os.path.join(self.home, "Desktop/Globe.desktop"), "rb") as f:
            checksum = hashlib.sha256(f.read()).hexdigest()
        self.assertEqual(metadata("Desktop/Globe.desktop"),
                         {"metadata::xfce-exe-checksum": checksum, "metadata::trusted": "true"})
        self.assertEqual(metadata(".config/autostart/Globe.desktop"), {})

    def test_skip_leaves_an_existing_object_and_replace_replaces_it(self):
        item = "-PROGRAM\nWP_DESKTOP\n%s\n%s\nEXENAME=/bin/%s\nOBJECTID=<ONE>\n"
        self.makdsk(item % ("First", "REPLACE", "true"))
        out, code = self.makdsk(item % ("Second", "SKIP", "false"))
        self.assertEqual(out, HEADER + BANNER + "\nProgram Item Created:\nSecond\n")
        self.assertEqual(self.objects(), ["Desktop", "Desktop/First.desktop"])
        out, code = self.makdsk(item % ("Third", "REPLACE", "false"))
        self.assertEqual(code, 0)
        self.assertEqual(self.objects(), ["Desktop", "Desktop/Third.desktop"])
        self.assertIn("Exec=/bin/false\n", self.read("Desktop/Third.desktop"))

    def test_error_in_item_beyond_127_is_found(self):
        script = "".join(FOLDER % ("F%d" % k, "SKIP") for k in range(1, 130))
        script += "-FOLDER\nWP_DESKTOP\nLast\nNEVER\n"
        out, code = self.makdsk(script)
        self.assertEqual(code, 1)
        self.assertTrue(out.endswith("MAKDSK does not know what to do with:\n\nNEVER" +
                                     "\n\n-FOLDER\nWP_DESKTOP\nLast\nNEVER\n" + EXITING), out[-300:])

    def test_shipped_script_installs_heliorama(self):
        shutil.copy(os.path.join(os.path.dirname(__file__), "../../installer/MAK.DSK"), self.run_dir)
        out, code = self.makdsk(None)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.objects(), [
            ".config", ".config/autostart", ".config/autostart/Heliorama globe.desktop",
            ".local/share/applications",
            ".local/share/applications/Heliorama globe.desktop", "Desktop", "Desktop/Heliorama",
            "Desktop/Heliorama/City list.desktop", "Desktop/Heliorama/Globe.desktop"])
        globe = self.read("Desktop/Heliorama/Globe.desktop")
        self.assertIn("Exec=%s/globe --hold\n" % self.run_dir, globe)
        self.assertIn("Path=%s\n" % self.run_dir, globe)
        self.assertIn("Terminal=true\n", globe)  # the panel
        self.assertIn("Icon=%s/heliorama.png\n" % self.run_dir, globe)
        # The login item needs no terminal: sessions whose autostart ignores
        # Terminal start it the same way.
        self.assertIn("Terminal=false\n", self.read(".config/autostart/Heliorama globe.desktop"))
        # systemd's generator warns about an executable login item; the menu
        # entry has its category.
        self.assertFalse(os.access(os.path.join(self.home, ".config/autostart/Heliorama globe.desktop"), os.X_OK))
        self.assertTrue(os.access(os.path.join(self.home, "Desktop/Heliorama/Globe.desktop"), os.X_OK))
        self.assertIn("Categories=Utility;\n", self.read(".local/share/applications/Heliorama globe.desktop"))
        for root, _, files in os.walk(self.home):
            for name in files:
                if name.endswith(".desktop"):
                    check = subprocess.run(["desktop-file-validate", os.path.join(root, name)],
                                           capture_output=True, text=True)
                    self.assertEqual(check.returncode, 0, check.stdout)

    def test_login_item_starts_globe_in_the_background(self):
        shutil.copy(os.path.join(os.path.dirname(__file__), "../../installer/MAK.DSK"), self.run_dir)
        for name in ("globe",):
            shutil.copy(os.path.join(BIN, name), self.run_dir)
        shutil.copy(MAP, self.run_dir)
        with open(os.path.join(self.run_dir, "GLOBE.CFG"), "wb") as f:
            f.write(settings_file())
        self.assertEqual(self.makdsk(None)[1], 0)
        runtime = os.path.join(self.top, "rt")
        os.mkdir(runtime, 0o700)
        log = os.path.join(self.top, "desktop.log")
        env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=runtime, HELIORAMA_LOCK_DIR=runtime,
                   HELIORAMA_DESKTOP="log:" + log, HELIORAMA_SCREEN="100x80")
        launcher = os.path.join(self.home, ".config/autostart/Heliorama globe.desktop")
        subprocess.run(["gio", "launch", launcher], env=env, stdin=subprocess.DEVNULL,
                       check=True, timeout=30)
        globe = os.path.join(self.run_dir, "globe")
        deadline = time.time() + 20
        while not os.path.exists(log) and time.time() < deadline:
            time.sleep(0.1)
        status = subprocess.run([globe, "--status"], env=env, capture_output=True, text=True)
        self.assertEqual(status.returncode, 0)
        self.assertIn("in the background", status.stdout)
        with open(log) as f:
            self.assertEqual(f.read(), "BACKGROUND=%s/ZGLOB000.BMP\n" % self.run_dir)
        self.assertEqual(subprocess.run([globe, "--stop"], env=env).returncode, 0)

    def test_a_users_own_file_is_never_replaced_or_removed(self):
        menu = os.path.join(self.home, ".local/share/applications")
        os.makedirs(menu)
        own = b"[Desktop Entry]\nType=Application\nName=My own globe launcher\nExec=/usr/local/bin/myglobe\n"
        mine = os.path.join(menu, "Heliorama globe.desktop")
        with open(mine, "wb") as f:
            f.write(own)
        item = "-PROGRAM\nWP_PROGRAMSFOLDER\n%s\n%s\nEXENAME=/bin/true\n%s\n"
        runs = [("Heliorama globe", "SKIP", ""), ("Heliorama globe", "REPLACE", ""),
                ("Heliorama globe", "REPLACE", "OBJECTID=<MENU>"), ("Other", "REPLACE", "OBJECTID=<RENAMED>"),
                ("Heliorama globe", "REPLACE", "OBJECTID=<RENAMED>")]  # a title changed onto the user's
        for title, mode, setup in runs:
            out, code = self.makdsk(item % (title, mode, setup))
            self.assertEqual(code, 0, out)
            with open(mine, "rb") as f:
                self.assertEqual(f.read(), own, (title, mode, setup))
        self.assertEqual(sorted(os.listdir(menu)), [
            "Heliorama globe (2).desktop", "Heliorama globe (3).desktop", "Heliorama globe (4).desktop",
            "Heliorama globe.desktop"])
        out, code = self.remove()
        self.assertEqual(code, 0, out)
        self.assertEqual(os.listdir(menu), ["Heliorama globe.desktop"])

    def remove(self):
        p = subprocess.run([os.path.join(BIN, "MAKDSK"), "--remove"], cwd=self.run_dir,
                           env={"HOME": self.home, "PATH": os.environ["PATH"]}, capture_output=True,
                           text=True, timeout=30)
        return p.stdout + p.stderr, p.returncode

    def test_two_runs_at_once_both_complete(self):
        def script(tag, mode):
            return "".join("-PROGRAM\nWP_PROGRAMSFOLDER\n%s %d\n%s\nEXENAME=/bin/true\nOBJECTID=<%s_%d>\n\n"
                           % (tag, k, mode, tag, k) for k in range(300))
        runs = [os.path.join(self.top, tag) for tag in ("a", "b")]
        for mode in ("SKIP", "REPLACE"):  # then a run that must find every object
            procs = []
            for run_dir in runs:
                os.makedirs(run_dir, exist_ok=True)
                with open(os.path.join(run_dir, "MAK.DSK"), "w") as f:
                    f.write(script(os.path.basename(run_dir), mode))
                procs.append(subprocess.Popen([os.path.join(BIN, "MAKDSK")], cwd=run_dir,
                                              env={"HOME": self.home, "PATH": os.environ["PATH"]},
                                              stdout=subprocess.PIPE, text=True))
            for p in procs:
                out = p.communicate(timeout=120)[0]
                self.assertEqual(p.returncode, 0)
                self.assertNotIn("error", out)
            launchers = os.listdir(os.path.join(self.home, ".local/share/applications"))
            self.assertEqual(len(launchers), 600, mode)
            self.assertFalse([n for n in launchers if "(2)" in n], mode)
            ids = [line for line in self.read(".local/share/heliorama/objects").splitlines() if line.startswith("<")]
            self.assertEqual(len(ids), 600)

    def test_files_it_reads_that_would_block_are_refused(self):
        for fifo in (".local/share/heliorama/objects", ".config/user-dirs.dirs",
                     ".local/share/heliorama/objects.lock"):
            with self.subTest(fifo):
                shutil.rmtree(self.home)
                path = os.path.join(self.home, fifo)
                os.makedirs(os.path.dirname(path))
                os.mkfifo(path)
                out, code = self.makdsk(FOLDER % ("F", "REPLACE"))  # within the 30 s limit
                self.assertEqual(code, 1)
                self.assertIn(BANNER + path + " is not a regular file\n\nMAKDSK does not know", out)
                self.assertTrue(out.endswith(EXITING), out)

    def test_remove_takes_back_what_it_made_and_leaves_the_users_files(self):
        shutil.copy(os.path.join(os.path.dirname(__file__), "../../installer/MAK.DSK"), self.run_dir)
        self.assertEqual(self.makdsk(None)[1], 0)
        with open(os.path.join(self.home, "Desktop/Heliorama/notes.txt"), "w") as f:
            f.write("the user's")
        out, code = self.remove()
        self.assertEqual(code, 0, out)
        self.assertIn("Kept (not empty, or not MAKDSK's): %s/Desktop/Heliorama\n" % self.home, out)
        # The directories it made for the menu and the login items went too.
        self.assertEqual(self.objects(), ["Desktop", "Desktop/Heliorama", "Desktop/Heliorama/notes.txt"])
        # Once the user's file is gone, a second removal takes the folder
        # and MAKDSK's own list.
        os.remove(os.path.join(self.home, "Desktop/Heliorama/notes.txt"))
        out, code = self.remove()
        self.assertEqual((code, out), (0, "Removed: %s/Desktop/Heliorama\n" % self.home))
        self.assertEqual(os.listdir(self.home), [])  # nothing of MAKDSK's is left
        self.assertEqual(self.remove(), ("MAKDSK made nothing that is still there.\n", 0))


    def test_remove_takes_only_its_own_marked_files_inside_its_directories(self):
        shutil.copy(os.path.join(os.path.dirname(__file__), "../../installer/MAK.DSK"), self.run_dir)
        self.assertEqual(self.makdsk(None)[1], 0)
        marked = b"[Desktop Entry]\nType=Application\nName=x\nExec=/bin/true\nX-Heliorama-Object=true\n"
        os.makedirs(os.path.join(self.top, "outside"))
        os.symlink(os.path.join(self.top, "outside"), os.path.join(self.home, "Desktop/link"))
        strangers = {  # registry entry -> the file there
            "Desktop/notes.desktop": b"[Desktop Entry]\nType=Application\nName=notes\nExec=/bin/true\n",
            "Desktop/../.bashrc.desktop": marked,
            "elsewhere/x.desktop": marked,
            "Desktop/link/y.desktop": marked,
        }
        with open(os.path.join(self.home, ".local/share/heliorama/objects"), "a") as registry:
            for entry, text in strangers.items():
                path = os.path.join(self.home, entry)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(text)
                registry.write("\t%s\n" % path)
        out, code = self.remove()
        self.assertEqual(code, 0, out)
        for entry in strangers:
            self.assertIn("Kept (not empty, or not MAKDSK's): %s/%s\n" % (self.home, entry), out)
            self.assertTrue(os.path.exists(os.path.join(self.home, entry)), entry)
        self.assertIn("Removed: %s/Desktop/Heliorama/Globe.desktop\n" % self.home, out)

    def test_a_list_directory_others_may_write_is_refused(self):
        registry = os.path.join(self.home, ".local/share/heliorama")
        for mode, refused in ((0o777, True), (0o770, True), (0o755, False)):
            with self.subTest(mode=oct(mode)):
                os.makedirs(registry, exist_ok=True)
                os.chmod(registry, mode)
                out, code = self.makdsk(FOLDER % ("F", "REPLACE"))
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn(registry + " is not a private directory of this user", out)
                    out, code = self.remove()
                    self.assertEqual((code, out), (1, "MAKDSK: nothing removed: %s is not a private directory "
                                                      "of this user (it must be yours, mode 0700)\n" % registry))
                else:  # made by an earlier version, writable by no one else: made private
                    self.assertEqual(os.stat(registry).st_mode & 0o777, 0o700)

    def test_a_run_and_a_removal_at_once_take_turns(self):
        script = "".join("-PROGRAM\nWP_PROGRAMSFOLDER\nItem %d\nREPLACE\nEXENAME=/bin/true\nOBJECTID=<ITEM_%d>\n\n"
                         % (k, k) for k in range(200))
        with open(os.path.join(self.run_dir, "MAK.DSK"), "w") as f:
            f.write(script)
        env = {"HOME": self.home, "PATH": os.environ["PATH"]}
        menu = os.path.join(self.home, ".local/share/applications")
        for _ in range(3):
            self.assertEqual(self.makdsk(None)[1], 0)
            run = subprocess.Popen([os.path.join(BIN, "MAKDSK")], cwd=self.run_dir, env=env,
                                   stdout=subprocess.PIPE, text=True)
            remove = subprocess.Popen([os.path.join(BIN, "MAKDSK"), "--remove"], cwd=self.run_dir, env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            out = run.communicate(timeout=120)[0]
            self.assertEqual(run.returncode, 0, out[-300:])
            self.assertEqual(remove.wait(120), 0, remove.stdout.read())
            # Whichever went second: nothing lost, nothing twice.
            out, code = self.makdsk(None)
            self.assertEqual(code, 0)
            self.assertEqual(len(os.listdir(menu)), 200)
            self.assertFalse([n for n in os.listdir(menu) if "(2)" in n])
            self.assertEqual(self.remove()[1], 0)
            self.assertEqual(os.listdir(self.home), [])

if __name__ == "__main__":
    unittest.main()
