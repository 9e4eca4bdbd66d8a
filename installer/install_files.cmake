# Run by `cmake --install` (and cpack): the installed files that name the
# install prefix, written for the prefix of this install. HELIORAMA_SOURCE
# is the source tree.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(root "$ENV{DESTDIR}${prefix}")

# MAKDSK's script names the installed programs and icon. The menu entry
# comes with the install itself: the installed script makes no second one.
file(READ "${HELIORAMA_SOURCE}/installer/MAK.DSK" script)
# Its comment speaks of the installed programs, which work in the per-user
# directory, and of how to edit it.
string(REPLACE "you may edit it
before you run MAKDSK (in the directory that holds globe, userloc,
mundo.pcx, heliorama.png and this file)." "this installed copy names
the installed programs, which work in ~/.local/share/heliorama. To edit
it, copy it into a directory of your own and run MAKDSK there." script "${script}")
string(REPLACE "EXENAME=~/" "EXENAME=${prefix}/bin/" script "${script}")
string(REPLACE "ICONFILE=~/" "ICONFILE=${prefix}/share/heliorama/" script "${script}")
string(REGEX REPLACE "-PROGRAM\nWP_PROGRAMSFOLDER\n([^\n]+\n)+\n" "" script "${script}")
string(REPLACE "  4. Heliorama globe in the applications menu, the same as item 2;\n" "" script "${script}")
string(REPLACE "  5. Heliorama globe among your login items" "  4. Heliorama globe among your login items"
       script "${script}")
file(WRITE "${root}/share/heliorama/MAK.DSK" "${script}")
message(STATUS "Installing: ${root}/share/heliorama/MAK.DSK")

file(READ "${HELIORAMA_SOURCE}/data/io.heliorama.Globe.desktop.in" entry)
string(REPLACE "@BIN@" "${prefix}/bin" entry "${entry}")
file(WRITE "${root}/share/applications/io.heliorama.Globe.desktop" "${entry}")
message(STATUS "Installing: ${root}/share/applications/io.heliorama.Globe.desktop")
