# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers.
#
# The posix-threads flavour of the compilers: the win32 one of GCC 12 has no
# std::mutex or std::call_once. The programs and the sound and video module
# carry their own copy of the C and C++ runtimes (-static), so the folder of
# the build runs as it is on a Windows machine without MinGW's DLLs.
#
# QUARRIMO_WINDOWS_DEPS names the folder where scripts/build-windows
# installed the libraries it built from Debian's source packages.

set(CMAKE_SYSTEM_NAME Windows)
# AMD64, as Windows itself names it: libjpeg-turbo picks its SIMD code by it.
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(QUARRIMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUARRIMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARRIMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARRIMO_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${QUARRIMO_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUARRIMO_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Passed on to the try_compile projects that CMake runs while configuring.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUARRIMO_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${QUARRIMO_MINGW_TRIPLE})
if(QUARRIMO_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${QUARRIMO_WINDOWS_DEPS})
endif()
# Programs are the build machine's; libraries, headers and packages only ever
# the target's, never Linux's from /usr.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's zlib for mingw-w64 comes as a DLL and an archive: the archive,
# also where pkg-config names it (-lz). CMake sets the suffixes it looks for
# when the compilers are known, after this file: mingw-w64-static.cmake sets
# them again once project() is done.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static.cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Every library comes as a static archive; pkg-config must then name what
# they link in turn (FFmpeg's system libraries, liblzma's static define).
set(PKG_CONFIG_ARGN --static)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${QUARRIMO_MINGW_TRIPLE}/lib/pkgconfig")
# The compiler's own folders: named again with -I they would come before the
# C++ library's headers and break its #include_next.
set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} "/usr/${QUARRIMO_MINGW_TRIPLE}/include")
set(ENV{PKG_CONFIG_SYSTEM_LIBRARY_PATH} "/usr/${QUARRIMO_MINGW_TRIPLE}/lib")
if(QUARRIMO_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${QUARRIMO_WINDOWS_DEPS}/lib/pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")
endif()

# Tests, and anything else CMake runs of the target's, run under Wine.
find_program(QUARRIMO_WINE NAMES wine wine64)
if(QUARRIMO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARRIMO_WINE})
endif()
