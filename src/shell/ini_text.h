// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small INI editor for the settings marker: it changes one value and keeps
// every other byte of the file (comments, other sections, odd lines, the
// file's own line ends) as it was.

#include <string>
#include <string_view>

namespace quarrimo {

// Returns `text` with `key`=`value` in `section`. Section and key names match
// without regard to ASCII case or surrounding blanks, as the Windows profile
// routines match them; the first section of that name is the one changed. A
// missing key goes after the section's last entry, a missing section at the
// end. New lines take the line end of the file's first line, "\n" when the
// text has none.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace quarrimo
