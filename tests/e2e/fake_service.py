"""What the fake D-Bus services of the tests share: lines on standard
input ("on" or "off") switch the service, handed to `switch` on its main
loop, which ends with the input."""
import sys
import threading

from gi.repository import GLib


def serve(switch):
    loop = GLib.MainLoop()

    def read_commands():
        for line in sys.stdin:
            GLib.idle_add(switch, line.strip() == "on")
        GLib.idle_add(loop.quit)

    threading.Thread(target=read_commands, daemon=True).start()
    loop.run()
