"""A screen-saver service on the session bus for the tests: owns the name
given as the first argument (org.freedesktop.ScreenSaver by default),
answers GetActive and sends ActiveChanged. Another name is served as
Cinnamon and MATE serve theirs: the freedesktop name is owned too and
answers NotSupported. Lines on standard input switch it: "on" or "off";
"ready" is printed once the names are owned."""
import sys
from gi.repository import Gio, GLib

from fake_service import serve

FREEDESKTOP = "org.freedesktop.ScreenSaver"
NAME = sys.argv[1] if len(sys.argv) > 1 else FREEDESKTOP
PATH = "/" + NAME.replace(".", "/")
XML = """<node><interface name="%s">
<method name="GetActive"><arg type="b" direction="out"/></method>
<signal name="ActiveChanged"><arg type="b"/></signal>
</interface></node>"""
active = False
connection = None
owned = set()


def call(conn, sender, path, interface, method, params, invocation):
    if interface == NAME:
        invocation.return_value(GLib.Variant("(b)", (active,)))
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", "This method is not implemented")


def switch(state):
    global active
    active = state
    connection.emit_signal(None, PATH, NAME, "ActiveChanged", GLib.Variant("(b)", (state,)))
    return False


def main():
    global connection
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    names = [NAME] if NAME == FREEDESKTOP else [NAME, FREEDESKTOP]

    def acquired(conn, name):
        owned.add(name)
        if len(owned) == len(names):
            print("ready", flush=True)

    for name in names:
        info = Gio.DBusNodeInfo.new_for_xml(XML % name).interfaces[0]
        connection.register_object("/" + name.replace(".", "/"), info, call, None, None)
        Gio.bus_own_name_on_connection(connection, name, 0, acquired, None)
    serve(switch)


main()
