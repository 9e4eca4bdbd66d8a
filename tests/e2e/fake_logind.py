"""logind for the tests, on the bus DBUS_SYSTEM_BUS_ADDRESS names: owns
org.freedesktop.login1, gives every pid the session _31 and holds its
LockedHint. Lines on standard input switch it: "on" or "off" (with
PropertiesChanged); "ready" is printed once the name is owned."""
from gi.repository import Gio, GLib

from fake_service import serve

NAME = "org.freedesktop.login1"
SESSION = "/org/freedesktop/login1/session/_31"
MANAGER_XML = """<node><interface name="org.freedesktop.login1.Manager">
<method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
</interface></node>"""
SESSION_XML = """<node><interface name="org.freedesktop.login1.Session">
<property name="LockedHint" type="b" access="read"/>
</interface></node>"""
locked = False
connection = None


def manager(conn, sender, path, interface, method, params, invocation):
    invocation.return_value(GLib.Variant("(o)", (SESSION,)))


def get_property(conn, sender, path, interface, name):
    return GLib.Variant("b", locked)


def switch(state):
    global locked
    locked = state
    connection.emit_signal(None, SESSION, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                           GLib.Variant("(sa{sv}as)", ("org.freedesktop.login1.Session",
                                                       {"LockedHint": GLib.Variant("b", state)}, [])))
    return False


def main():
    global connection
    connection = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    connection.register_object("/org/freedesktop/login1", Gio.DBusNodeInfo.new_for_xml(MANAGER_XML).interfaces[0],
                               manager, None, None)
    connection.register_object(SESSION, Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0],
                               None, get_property, None)
    Gio.bus_own_name_on_connection(connection, NAME, 0, lambda conn, name: print("ready", flush=True), None)
    serve(switch)


main()
