// The graphical session a copy was started in: which one it is, and
// whether it still runs. A copy that outlived its session (the user logged
// out: X server, Wayland compositor or session bus gone) stops in order.
#pragma once
#include <functional>
#include <string>
#include <vector>

/// A short key naming this process's session: XDG_SESSION_ID, else the
/// display and bus it talks to; "" outside a graphical session (neither
/// DISPLAY nor WAYLAND_DISPLAY set).
std::string sessionKey();

/// Whether the session's sockets that answer now (the X display, the
/// Wayland socket, the session bus) all still answer. Remembers them on the
/// first call; true outside a graphical session.
bool sessionAlive();

/// The session's local sockets as the environment (read through `env`)
/// names them: the X display's (":N", "unix:N"; none for a remote one),
/// the Wayland socket, the session bus (unix:path=, unix:abstract= as
/// "@name").
std::vector<std::string> sessionEndpoints(const std::function<std::string(const char*)>& env);
