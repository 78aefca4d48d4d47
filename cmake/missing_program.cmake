# SPDX-License-Identifier: GPL-3.0-or-later
# Stands in for a program that configuring did not find, so that only the
# step or test that runs it fails, naming the Debian package that has it,
# rather than configuring failing for everyone, also for builds that never
# run it (scripts/run builds the programs alone). quarrimo_find_program()
# in CMakeLists.txt puts it in the program's place.
#
#   cmake -DPROGRAM=<name> -DPACKAGE=<Debian package> -P missing_program.cmake -- <the program's arguments>
message(FATAL_ERROR "${PROGRAM} was not found when this build was configured. Install the Debian package "
                    "${PACKAGE} (debian-packages.txt says which mode of scripts/install-deps.sh has it) "
                    "and configure again.")
