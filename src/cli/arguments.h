// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the command line takes from the system that starts it: its arguments,
// each as UTF-8 whatever the system's own encoding of them, and its console.

#include <string>
#include <vector>

namespace quarrimo {

// Every argument, the program's name first, as UTF-8. On Linux these are
// argv's bytes as they came; on Windows the UTF-16 command line, since argv
// there went through the ANSI code page and lost what it cannot hold.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Makes a console show the UTF-8 we print (Windows; nothing elsewhere).
void PrepareConsoleOutput();

// Whether standard error is a terminal, where a progress bar can be drawn.
bool StderrIsTerminal();

}  // namespace quarrimo
