// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include "cli/arguments.h"

namespace quarrimo {

// Copies argv's bytes unconverted and asks POSIX whether stderr is a terminal.
std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void PrepareConsoleOutput() {}

// isatty also returns 0 on error, so a closed stderr gives false.
bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

}  // namespace quarrimo
