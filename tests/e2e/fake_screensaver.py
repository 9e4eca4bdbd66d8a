"""A screen-saver service on the session bus for the tests: owns
org.freedesktop.ScreenSaver, answers GetActive and sends ActiveChanged.
Lines on standard input switch it: "on" or "off"; "ready" is printed once
the name is owned."""
import sys
import threading

from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.ScreenSaver">
<method name="GetActive"><arg type="b" direction="out"/></method>
<signal name="ActiveChanged"><arg type="b"/></signal>
</interface></node>"""
NAME = PATH = None
active = False
connection = None


def call(conn, sender, path, interface, method, params, invocation):
    invocation.return_value(GLib.Variant("(b)", (active,)))


def switch(state):
    global active
    active = state
    connection.emit_signal(None, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                           "ActiveChanged", GLib.Variant("(b)", (state,)))
    return False


def acquired(conn, name):
    print("ready", flush=True)


def read_commands(loop):
    for line in sys.stdin:
        GLib.idle_add(switch, line.strip() == "on")
    GLib.idle_add(loop.quit)


def main():
    global connection
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    connection.register_object("/org/freedesktop/ScreenSaver", info, call, None, None)
    Gio.bus_own_name_on_connection(connection, "org.freedesktop.ScreenSaver", 0, acquired, None)
    loop = GLib.MainLoop()
    threading.Thread(target=read_commands, args=(loop,), daemon=True).start()
    loop.run()


main()
