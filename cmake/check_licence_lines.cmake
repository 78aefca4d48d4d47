# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when one of Quarrimo's sources, scripts or build files lacks the line
# that names its licence ("SPDX-License-Identifier: GPL-3.0-or-later") among
# its first three lines (a script's shebang comes first). Run as a test.
#
#   cmake -DSOURCE_DIR=<the project> -P check_licence_lines.cmake
cmake_policy(SET CMP0009 NEW)  # folders linked in, such as the build's layers, are not walked
set(patterns src/*.h src/*.cpp tests/*.h tests/*.cpp bench/*.h bench/*.cpp fuzz/*.cpp tools/*.cpp
             *CMakeLists.txt cmake/*.cmake scripts/* .ci/* *.sh *.py dist/windows/*.nsi dist/windows/*.rc.in)
set(files)
foreach(pattern IN LISTS patterns)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${pattern})
  list(APPEND files ${found})
endforeach()
list(REMOVE_DUPLICATES files)
# Build folders inside the clone are not sources.
list(FILTER files EXCLUDE REGEX "^(build[^/]*|fuzz/corpus-work)/")
set(missing "")
foreach(file IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${file} head LIMIT_COUNT 3)
  if(NOT head MATCHES "SPDX-License-Identifier: GPL-3\\.0-or-later")
    string(APPEND missing "\n  ${file}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "These files do not say their licence in their first lines "
                      "(add \"SPDX-License-Identifier: GPL-3.0-or-later\" as a comment):${missing}")
endif()
list(LENGTH files checked)
message(STATUS "${checked} files say their licence")
