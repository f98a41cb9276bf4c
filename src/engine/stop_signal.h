#pragma once
// Ctrl-C and SIGTERM as a request to stop: the frame loop reads it and leaves the game the way
// closing the window does, so the profile is written on the way out.
namespace velk {

// Installs the handlers of SIGINT and SIGTERM (once; later calls do nothing). Call it before
// the platform library starts, which then leaves the signals alone.
void install_stop_signals();
// Whether a stop signal has arrived since the start (or the last clear).
bool stop_requested();
// Forgets an earlier stop signal (tests that raise one).
void clear_stop_request();

}  // namespace velk
