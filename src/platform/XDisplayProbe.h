// What a local X display's sockets answer, for the message of a window or
// context that could not be made: whether a server listens there at all
// (nothing there, refused, its queue full) or takes connections (then the
// refusal came later: its client limit, its authorisation, a reset).
#pragma once

#include <string>

// For a DISPLAY of the form ":N", ":N.S", "unix:N" or "unix:N.S": each of
// the display's two sockets (the abstract one, which clients try first, and
// the file in /tmp/.X11-unix) and what a connection to it answered, e.g.
// "X sockets of display 99: abstract connected, file refused (Connection
// refused)". Other forms (a host name, a TCP display) are not probed.
std::string PlatformProbeXDisplay(const std::string& display);
