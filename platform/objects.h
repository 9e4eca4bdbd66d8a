// Desktop objects on a freedesktop desktop: folders are directories named
// after their title, program objects are .desktop launchers.
//
// Locations: "<WP_DESKTOP>" is the XDG desktop directory (user-dirs.dirs,
// else ~/Desktop), "<WP_START>" the autostart directory, "<WP_PROGRAMSFOLDER>"
// the applications menu, any other "<ID>" a folder registered earlier with
// OBJECTID=<ID>. Object ids live in $XDG_DATA_HOME/heliorama/objects, one
// "<ID> TAB path" a line.
//
// Setup strings are KEY=VALUE pairs joined by ";": EXENAME, PARAMETERS
// (one argument), STARTUPDIR, ICONFILE, PROGTYPE (text-mode types run in a
// terminal) and OBJECTID are used, other keys ignored.
#pragma once
#include <cstdint>

using HOBJECT = uint32_t;

constexpr uint32_t CO_FAILIFEXISTS = 0;
constexpr uint32_t CO_REPLACEIFEXISTS = 1;

/// Creates a "wpFolder" or "wpProgram" object. Returns 0 when nothing was
/// created: unknown class or location, an existing object id with
/// CO_FAILIFEXISTS, a program without EXENAME, or a file error.
HOBJECT WinCreateObject(const char* className, const char* title, const char* setup,
                        const char* location, uint32_t flags);
