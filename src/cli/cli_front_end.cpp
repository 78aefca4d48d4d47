// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_front_end.h"

#include <algorithm>

#include "extract/messages.h"

namespace quarrimo {

// Turns what the core reports about one movie into a bar redrawn on one terminal line and into
// lists read back afterwards. Problems arrive either as a span or singly while saving, where a
// tally decides which are listed. EndSaving has to follow the last saving problem, since it adds
// the folds that stand for the rest.
void ProgressBar::Draw(std::uint64_t done, std::uint64_t total, const std::string& tail) {
  if (!err_ || total == 0) return;
  constexpr std::uint64_t kWidth = 30;
  // 45 of 100 fills 45 * 30 / 100 = 13 cells; the clamp keeps kWidth - filled from wrapping.
  const std::uint64_t filled = std::min(done, total) * kWidth / total;
  const std::string line = "[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " + tail;
  *err_ << '\r' << line;
  if (line.size() < drawn_) *err_ << std::string(drawn_ - line.size(), ' ');
  *err_ << std::flush;
  // Keeps the widest line so far, so that Clear wipes all of it.
  drawn_ = std::max(drawn_, line.size());
}

void ProgressBar::Clear() {
  if (drawn_ == 0) return;
  *err_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
  drawn_ = 0;
}

void CliFrontEnd::SetProgress(int position) {
  if (position <= 0) return bar_.Clear();
  std::string percent = std::to_string(position) + "%";
  // Pads to four characters, 7 giving "  7%", so the text stays aligned.
  bar_.Draw(static_cast<std::uint64_t>(position), 100, std::string(4 - std::min<std::size_t>(percent.size(), 4), ' ') + percent);
}

void CliFrontEnd::ReportProblems(std::span<const Problem> problems) {
  problems_.insert(problems_.end(), problems.begin(), problems.end());
  for (const UserMessage& m : MessagesFor(problems)) messages_.push_back(m.text);
  for (const UserMessage& m : MessagesFor(problems, Reasons::kShown)) shown_.push_back(m.text);
}

void CliFrontEnd::ReportSaveProblem(const Problem& problem) {
  if (saving_.Count(problem.code)) Add(problem);
}

void CliFrontEnd::EndSaving() {
  for (const Problem& fold : saving_.Folds()) Add(fold);
}

void CliFrontEnd::Add(const Problem& problem) {
  problems_.push_back(problem);
  messages_.push_back(ProblemText(problem));
  shown_.push_back(ProblemText(problem, Reasons::kShown));
}

void CliFrontEnd::ShowError(const std::string& text) {
  messages_.push_back(text);
  shown_.push_back(text);
}

}  // namespace quarrimo
