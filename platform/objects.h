// Desktop objects on a freedesktop desktop: folders are directories named
// after their title, program objects are .desktop launchers.
//
// Locations: "<WP_DESKTOP>" is the XDG desktop directory (user-dirs.dirs,
// else ~/Desktop), "<WP_START>" the autostart directory, "<WP_PROGRAMSFOLDER>"
// the applications menu, any other "<ID>" a folder registered earlier with
// OBJECTID=<ID>. Object ids match in any letter case. They live in
// $XDG_DATA_HOME/heliorama/objects, one "<ID> TAB path" a line. The home
// directory is HOME, else the user's entry in the password database.
//
// Each object has a file of its own, named after its title: a title that is
// taken by another object gets " (2)", " (3)"... and a long one is shortened.
//
// Setup strings are KEY=VALUE pairs joined by ";" ("^;" is a ";" inside a
// value, "^^" a "^"): EXENAME, PARAMETERS (a command line), STARTUPDIR,
// ICONFILE, PROGTYPE (text-mode types run in a terminal) and OBJECTID are
// used, other keys ignored.
#pragma once
#include <cstdint>

using HOBJECT = uint32_t;

constexpr uint32_t CO_FAILIFEXISTS = 0;
constexpr uint32_t CO_REPLACEIFEXISTS = 1;

/// Creates a "wpFolder" or "wpProgram" object. Returns 0 when nothing was
/// created: unknown class or location, an existing object id with
/// CO_FAILIFEXISTS, a program without EXENAME, no home directory, or a file
/// error. CO_REPLACEIFEXISTS moves a folder with its contents to a new
/// title and replaces a launcher.
HOBJECT WinCreateObject(const char* className, const char* title, const char* setup,
                        const char* location, uint32_t flags);
