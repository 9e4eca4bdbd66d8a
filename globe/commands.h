// globe's command-line options: everything but a plain start.
#pragma once

/// Carries out the command line's option (--status, --stop, --help,
/// --version) and returns the exit status; an unknown option gives a usage
/// line and 2. Returns -1 when there is none: globe is to run.
int globeCommand(int argc, char** argv);
