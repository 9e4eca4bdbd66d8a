// Desktop objects on a freedesktop desktop: folders are directories named
// after their title, program objects are .desktop launchers.
//
// Locations: "<WP_DESKTOP>" is the XDG desktop directory (user-dirs.dirs,
// else ~/Desktop), "<WP_START>" the autostart directory, "<WP_PROGRAMSFOLDER>"
// the applications menu, any other "<ID>" a folder registered earlier with
// OBJECTID=<ID>. Object ids match in any letter case. Every object made is
// recorded in $XDG_DATA_HOME/heliorama/objects, one "<ID> TAB path" a line
// (no id: "TAB path"), read once and written once a run, under a lock that
// makes runs at the same time take turns. The home directory is HOME, else
// the user's entry in the password database.
//
// Each object has a file of its own, named after its title: a title that is
// taken by another object, or by a file MAKDSK did not make, gets " (2)",
// " (3)"... and a long one is shortened. A file MAKDSK did not make is never
// replaced or removed.
//
// Setup strings are KEY=VALUE pairs joined by ";" ("^;" is a ";" inside a
// value, "^^" a "^"): EXENAME, PARAMETERS (a command line), STARTUPDIR,
// ICONFILE, PROGTYPE (text-mode types run in a terminal) and OBJECTID are
// used, other keys ignored.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

/// Why no object can be made at all: a file MAKDSK reads (its registry,
/// user-dirs.dirs) is not a regular file, or another MAKDSK held the
/// registry for too long. Empty when there is no such problem.
std::string objectsProblem();

/// Writes the registry of the objects made; once, at the end of a run (and
/// before an error ends it). False when it could not be written.
bool saveObjects();

/// Where the registry is ("" without a home directory).
std::string objectRegistryPath();

/// Removes every launcher and folder in the registry: folders only when
/// empty, so the user's own files and the folders that hold them stay, and
/// are kept in the registry. False when the registry cannot be used.
bool removeObjects(std::vector<std::string>* removed, std::vector<std::string>* kept);
