// SPDX-License-Identifier: GPL-3.0-or-later
// quarrimo-extract: list and save the pictures, sounds, videos, binary data and vector art of SWF movies.

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/arguments.h"
#include "cli/batch.h"
#include "platform/memory.h"
#include "platform/processors.h"
#include "platform/utf8_path.h"

// Turns the command line into a BatchOptions and a list of paths, then hands both to RunBatch,
// whose result becomes the exit status. Options are first declared with references to local
// variables, which parsing fills in. Only after a successful parse are the texts and flags
// converted into option fields, so the conversions can rely on the checks attached to the
// declarations. A malformed command line ends with status 2, apart from the 0 and 1 of a run.
int main(int argc, char** argv) {
  CLI::App app{"List and save the pictures, sounds, videos and binary data embedded in SWF movies "
               "(videos, binary data, shapes, fonts, texts and buttons with --all; the timeline's frames with "
               "--frames).",
               "quarrimo-extract"};
  // CLI11 would take "/name" for an option on Windows; there it is a path
  // from the drive's root, as it is a path on Linux.
  app.allow_windows_style_options(false);
  // CLI11 keeps references to these variables and writes to them during parse, so they must live
  // until then. No option sets make_threads; it stays 0 and follows the rule for jobs.
  quarrimo::BatchOptions options;
  std::vector<std::string> files;
  std::string output_dir;
  app.add_flag("--json", options.json, "One JSON object per movie per line (JSON Lines)");
  app.add_option("-o,--output", output_dir, "Save every item into DIR (a subfolder per movie when several)")
      ->option_text("DIR");
  bool force = false;
  bool skip_existing = false;
  app.add_flag("--force", force, "Overwrite files that already exist in DIR");
  // CLI11 looks up the name given to excludes or needs at once and throws when it is unknown, so
  // --force must be declared before this flag, and --frames before the flags that need it.
  app.add_flag("--skip-existing", skip_existing,
               "Leave files that already exist in DIR as they are and say nothing of them (to resume a run); "
               "without this or --force, each is a problem of its item and the run ends with status 1")
      ->excludes("--force");
  app.add_flag("--all", options.all_media,
               "Full mode: every medium, also bitmaps with alpha, alpha planes, binary data, embedded movies, "
               "definitions inside sprites and movies of every version");
  std::string kinds;
  app.add_option("--kinds", kinds,
                 "List (and save) only these families of items, comma-separated: pictures, sounds, video, "
                 "data, shapes, fonts, texts, buttons, frames; or all (the default)")
      ->check([](const std::string& text) {
        // An empty string tells CLI11 that the value is accepted, any other text is the error
        // shown. This check is what allows the result of ParseKinds to be dereferenced after
        // parsing.
        return quarrimo::ParseKinds(text) ? std::string() : "--kinds: a name that is no family of items: " + text;
      })
      ->option_text("LIST");
  std::string frames;
  app.add_option("--frames", frames,
                 "Also save frames of the main timeline as pictures, frames/<n>.PNG (implies --all): all, last, "
                 "N, N-M, or a comma-separated list of them, counting from 1")
      ->check([](const std::string& text) {
        return quarrimo::ParseFrameList(text) ? std::string()
                                              : "--frames: not a list of frames (all, last, N, N-M, from 1): " + text;
      })
      ->option_text("LIST");
  bool transparent = false;
  app.add_flag("--transparent", transparent, "With --frames: no background behind the frames (transparent)")
      ->needs("--frames");
  bool frames_svg = false;
  app.add_flag("--frames-svg", frames_svg,
               "With --frames: also save each frame as an SVG document, frames/<n>.SVG beside its PNG (vector; "
               "masks as clip paths; filters and the blend modes SVG lacks as pictures inside it)")
      ->needs("--frames");
  // The check covers only a value that was given, so this default must itself be a name
  // FrameQualityNamed knows: its result is dereferenced without a test.
  std::string quality = "high";
  app.add_option("--quality", quality,
                 "With --frames: low (no anti-aliasing), medium, high or best (these three anti-aliased alike; "
                 "default high)")
      ->check(CLI::IsMember({"low", "medium", "high", "best"}))
      ->needs("--frames")
      ->option_text("Q");
  app.add_option("--scale", options.scale,
                 "With --all: the scale of the shapes' pictures and of the frames, their pixels times F (default 1)")
      ->check(CLI::Range(1.0 / 64, 64.0))
      ->option_text("F");
  // 0 stands for "not given" and leaves the default of Limits in place, so an explicit 0 does the
  // same. With false, AsSizeValue counts in steps of 1024: 512M becomes 512 * 1024 * 1024 =
  // 536870912.
  std::uint64_t max_memory = 0;
  app.add_option("--max-memory", max_memory,
                 "The most that one movie may take, e.g. 512M: its body (a compressed one that could "
                 "not fit is not opened), its embedded movies, its items and their decoded pictures "
                 "(default: half of the memory available); the movies opened at once share it")
      ->transform(CLI::AsSizeValue(false))
      ->option_text("SIZE");
  std::uint64_t max_output = 0;
  app.add_option("--max-output", max_output,
                 "The most that one movie's files may take with -o, e.g. 2G (default: 64 times the movie's "
                 "size, at least 1G); past it the movie's saving stops, its items still listed")
      ->transform(CLI::AsSizeValue(false))
      ->option_text("SIZE");
  // Has to be set before parsing, which overwrites it when -j is given.
  options.jobs = quarrimo::UsableProcessors();
  app.add_option("-j,--jobs", options.jobs,
                 "Open N movies at once, or make one movie's items (its frames) N at once (default: one per "
                 "processor); the output is the same for any N")
      ->check(CLI::PositiveNumber)
      ->option_text("N");
  // The help text quotes the default limits, as it is built before any option is read. The
  // divisions by 1000 below drop fractions: 1500 ms would read as 1 s.
  const quarrimo::Limits limits;
  app.footer("Each movie also stops where it is, keeping what it found, past " +
             std::to_string(limits.items_per_movie) + " items, " + std::to_string(limits.embedded_movies) +
             " embedded movies or " + std::to_string(limits.problems_per_movie) +
             " problems; of each problem code the first " + std::to_string(limits.problems_per_code) +
             " are listed and the rest counted. Every item counts " + std::to_string(limits.item_bookkeeping) +
             " bytes against --max-memory, and every problem listed " + std::to_string(limits.problem_bookkeeping) +
             ", besides its body and the movie's own. An item is left out when checking it takes more than " +
             std::to_string(limits.item_check_ms / 1000) + " s of processor time, or making its file more than " +
             std::to_string(limits.item_making_ms / 1000) +
             " s. A folder is searched once however many links lead to it, and yields at most " +
             std::to_string(limits.movies_per_argument) + " movies.");
  app.add_option("FILE", files, "SWF movies, and folders to search for them (*.swf)")->required();
  app.set_version_flag("--version", std::string("quarrimo-extract ") + QUARRIMO_VERSION);

  // Comes before parsing because help, version and errors are already printed from the handlers
  // below.
  quarrimo::PrepareConsoleOutput();
  // CLI11 takes the arguments after the program's name, last one first.
  const std::vector<std::string> arguments = quarrimo::Utf8Arguments(argc, argv);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // For "prog a b" the reversed list is b, a, prog, so the program's name is at the back. The test
  // is needed because pop_back on an empty vector is undefined.
  if (!reversed.empty()) reversed.pop_back();
  try {
    // Help and version requests are exceptions derived from ParseError, so their handlers must
    // stand before the general one, or asking for help would end with status 2.
    app.parse(reversed);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Prints the error; the code CLI11 returns is dropped in favour of a single status for wrong
    // usage.
    app.exit(e);
    return 2;
  }
  if (!output_dir.empty()) options.output_dir = quarrimo::PathFromUtf8(output_dir);
  if (force) options.existing = quarrimo::ExistingFile::kReplace;
  // The two flags exclude each other, so at most one of these assignments takes place; with
  // neither, existing files stay refused.
  if (skip_existing) options.existing = quarrimo::ExistingFile::kSkip;
  if (max_memory > 0) options.limits.memory = max_memory;
  if (max_output > 0) options.limits.output_bytes = max_output;
  if (!kinds.empty()) options.families = *quarrimo::ParseKinds(kinds);
  // Without --frames the request stays unset. The flags that need --frames are read only here.
  if (!frames.empty()) {
    options.frames = quarrimo::FrameRequest{*quarrimo::ParseFrameList(frames), transparent,
                                            *quarrimo::FrameQualityNamed(quality), frames_svg};
    // Frames are made in full mode only, so asking for them turns it on even without --all.
    options.all_media = true;
  }
  // The bar is redrawn with carriage returns, which would only clutter a redirected log.
  options.progress = quarrimo::StderrIsTerminal();

  quarrimo::ReuseFreedPictures();
  std::vector<std::filesystem::path> movies;
  for (const std::string& file : files) movies.push_back(quarrimo::PathFromUtf8(file));
  return quarrimo::RunBatch(movies, options, std::cout);
}
