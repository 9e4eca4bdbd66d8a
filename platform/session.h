// The graphical session a copy was started in: which one it is, and
// when it ends. A copy that outlived its session (the user logged
// out: X server, Wayland compositor or session bus gone) stops in order.
#pragma once
#include <functional>
#include <string>
#include <vector>

/// A short key naming this process's session: XDG_SESSION_ID, else the
/// display and bus it talks to; "" outside a graphical session (neither
/// DISPLAY nor WAYLAND_DISPLAY set).
std::string sessionKey();

/// Notes the processes that serve the session's sockets answering now (the
/// X display, the Wayland socket, the session bus): each is known as the
/// peer of a connection to its socket. False when the watch cannot be set
/// up. Outside a graphical session there is nothing to watch.
bool startSessionWatch();
/// Sleeps until one of those processes ends (true: the session is over) or
/// stopSessionWatch() is called (false). A lock file removed meanwhile is
/// taken again (semKeepNames). Nothing wakes it otherwise; only a socket
/// whose server cannot be known (another pid namespace) is asked every two
/// seconds.
bool awaitSessionEnd();
/// Whether the session's sockets that answered at startSessionWatch all
/// still answer (true outside a graphical session).
bool sessionStillAnswers();
/// Ends awaitSessionEnd. Async-signal-safe.
void stopSessionWatch();

/// The session's local sockets as the environment (read through `env`)
/// names them: the X display's (":N", "unix:N"; none for a remote one),
/// the Wayland socket, the session bus (unix:path=, unix:abstract= as
/// "@name").
std::vector<std::string> sessionEndpoints(const std::function<std::string(const char*)>& env);
