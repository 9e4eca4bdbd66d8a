// globe's command-line options: everything but a plain start.
#pragma once

/// Carries out the option arg (--status, --stop, --help, --version) and
/// returns the exit status; an unknown option gives a usage line and 2.
int globeCommand(const char* arg);
