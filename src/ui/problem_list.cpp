// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/problem_list.h"

#include <QHeaderView>
#include <limits>

#include "extract/messages.h"
#include "extract/problem_codes.h"
#include "ui/texts.h"

namespace quarrimo {
namespace {

// Feeds the problems view from a vector of Problem records, turning a record into text only when a
// cell is asked for. Append and Clear change the rows between the model's begin and end calls,
// which keep the attached view in step. The view's data calls and the list's own Text end in the
// same function, so a cell reads alike either way.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where a problem happened: the embedded movie, then the character or the tag.
QString ProblemPlace(const Problem& p) {
  QString place = FromUtf8(p.movie);
  // The character wins when both are set; the tag is named only without one.
  if (p.character)
    place += texts::CharacterPlace(*p.character);
  else if (p.tag)
    place += texts::TagPlace(*p.tag);
  return place;
}

}  // namespace

int ProblemListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Qt counts rows in int, so a larger vector is capped instead of wrapping.
  return static_cast<int>(std::min<std::size_t>(rows_.size(), std::numeric_limits<int>::max()));
}

int ProblemListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QString ProblemListModel::Text(int row, int column) const {
  if (row < 0 || row >= rowCount()) return {};
  const Problem& p = rows_[static_cast<std::size_t>(row)];
  switch (column) {
    case kCode: {
      const std::string_view code = ProblemCodeName(p.code);
      return QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
    }
    case kPlace: return ProblemPlace(p);
    case kText: return FromUtf8(ProblemText(p));
    default: return {};
  }
}

QVariant ProblemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The text is often wider than its column: the tooltip shows it whole.
  if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() == kText))
    return Text(index.row(), index.column());
  return {};
}

QVariant ProblemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const QStringList columns = texts::ProblemColumns();
  return section >= 0 && section < columns.size() ? QVariant(columns[section]) : QVariant();
}

void ProblemListModel::Append(std::span<const Problem> problems) {
  // An empty span would make the last row below lie before the first, a range beginInsertRows does
  // not accept.
  if (problems.empty()) return;
  const int first = rowCount();
  // The last row is inclusive: 2 problems added to 3 rows are announced as 3 to 4.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(problems.size()) - 1);
  rows_.insert(rows_.end(), problems.begin(), problems.end());
  // A fold is one row but counts for figures.count: two plain rows and a fold of 50 add 52.
  for (const Problem& p : problems) problem_count_ += p.code == LimitCode::kProblemsFolded ? p.figures.count : 1;
  endInsertRows();
}

void ProblemListModel::Clear() {
  beginResetModel();
  rows_.clear();
  rows_.shrink_to_fit();
  problem_count_ = 0;
  endResetModel();
}

// The model is a member and also a QObject child of the list. Members are destroyed before the
// QTreeView base, so it has left the child list before the base deletes its children.
ProblemList::ProblemList(QWidget* parent) : QTreeView(parent), model_(this) {
  setModel(&model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Every row is one line: the view need not measure each to place them.
  setUniformRowHeights(true);
}

}  // namespace quarrimo
