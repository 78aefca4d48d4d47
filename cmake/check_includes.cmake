# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source or header of a layer reaches a file by a relative path
# that climbs out of its folder (#include "../extract/item.h"): such an
# include would get round the include folders that keep each layer to the
# layers below it. Run by quarrimo_layer() for each layer's folder.
#
#   cmake -DFOLDER=<src/name> -DSTAMP=<file> -P check_includes.cmake
file(GLOB files ${FOLDER}/*.h ${FOLDER}/*.cpp ${FOLDER}/*/*.h ${FOLDER}/*/*.cpp)
set(found "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][.][.][/\\\\]")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${file}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "An include climbs out of its layer's folder; "
                      "name the file from its layer instead (\"extract/item.h\"):${found}")
endif()
file(TOUCH ${STAMP})
