// The command line of the three programs: with no arguments each does its
// job; --help and --version print and end; anything else is a usage error.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>

constexpr char kHelioramaVersion[] = "1.2";

/// Returns -1 when the program is to do its job, else the exit status to
/// end with (0 after --help or --version, 2 after a usage error). The help
/// ends with where more is: the manual page and the installed README in
/// installedDocs, or ("") the source tree's README.
inline int standardOptions(int argc, char** argv, const char* program, const char* usage,
                           const std::string& installedDocs) {
  if (argc == 1) return -1;
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    fputs(usage, stdout);
    if (installedDocs.empty()) puts("More in README.md of the source tree.");
    else printf("More: man %s, and %s/README.md.\n", program, installedDocs.c_str());
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    printf("%s (Heliorama) %s\n", program, kHelioramaVersion);
    return 0;
  }
  if (argc > 2) fprintf(stderr, "%s: one option at most (try %s --help)\n", program, program);
  else fprintf(stderr, "%s: unknown option %s (try %s --help)\n", program, argv[1], program);
  return 2;
}
