// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How many processors this process may run on.

namespace quarrimo {

// The processors the system lets this process use (its affinity mask, so a
// container or `taskset` limits it), at least 1.
unsigned UsableProcessors();

}  // namespace quarrimo
