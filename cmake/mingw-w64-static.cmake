# SPDX-License-Identifier: GPL-3.0-or-later
# Included after each project() of a build with mingw-w64-x86_64.cmake:
# libraries are looked for as static archives only.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
