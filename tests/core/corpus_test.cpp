// SPDX-License-Identifier: GPL-3.0-or-later
// The real movies of the shared corpus all open; the damaged ones say so.

#include <gtest/gtest.h>

#include <map>

#include "corpus.h"
#include "extract/catalogue.h"
#include "recording_front_end.h"
#include "extract/messages.h"
#include "extract/extractor.h"

namespace quarrimo {
namespace {

enum class Outcome { Clean, Damaged, TooOld, NotSwf };

// Movies whose outcome is not a clean walk. Every other corpus movie must
// walk to its End tag with no message about the movie itself.
const std::map<std::string, Outcome> kExceptions = {
    {"bad-no-end-tag-fws.swf", Outcome::Damaged},
    {"bad-tag-length-past-eof-fws.swf", Outcome::Damaged},
    {"bad-zlib-checksum-cws.swf", Outcome::Damaged},
    {"jpeg-definebits-jpegtables-fws-v1.swf", Outcome::TooOld},
    {"jpeg2-two-soi-fws-v2.swf", Outcome::TooOld},
};

TEST(Corpus, EveryMovieOpensWithTheExpectedOutcome) {
  QUARRIMO_REQUIRE_CORPUS();
  const auto movies = test::CorpusMovies();
  ASSERT_FALSE(movies.empty());
  for (const auto& path : movies) {
    const std::string name = path.filename().string();
    const auto it = kExceptions.find(name);
    const Outcome expected = it == kExceptions.end() ? Outcome::Clean : it->second;

    test::RecordingFrontEnd ui;
    Catalogue catalogue;
    SwfExtractor extractor(catalogue, ui);
    bool ok = false;
    ASSERT_NO_THROW(ok = extractor.ExtractSwf(path)) << name;
    EXPECT_EQ(ok, expected == Outcome::Clean || expected == Outcome::Damaged) << name;
    EXPECT_EQ(ui.lines.size(), catalogue.ItemCount()) << name;

    bool damaged = false, too_old = false, not_swf = false;
    for (const ProblemCode code : ui.codes()) {
      damaged |= code == ReadCode::kMovieBrokenOff || code == ReadCode::kTagPastEnd ||
                 code == ReadCode::kCompressedBodyDamaged;
      too_old |= code == ReadCode::kVersionUnsupported;
      not_swf |= code == ReadCode::kNotSwf;
    }
    EXPECT_EQ(damaged, expected == Outcome::Damaged) << name;
    EXPECT_EQ(too_old, expected == Outcome::TooOld) << name;
    EXPECT_EQ(not_swf, expected == Outcome::NotSwf) << name;
  }
}

}  // namespace
}  // namespace quarrimo
