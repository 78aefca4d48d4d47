// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The problems list under the item table: one row per problem of the open
// movie (its code, its place, its text), as a model the view asks only for
// the rows it shows. A movie's problems are bounded (Limits), but those of
// saving come one per item, and a widget per row would cost far more than
// the problem itself.

#include <QAbstractTableModel>
#include <QTreeView>
#include <cstdint>
#include <span>
#include <vector>

#include "swf/problem.h"

namespace quarrimo {

class ProblemListModel : public QAbstractTableModel {
 public:
  enum Column { kCode, kPlace, kText, kColumns };

  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Rows at the end, in one step however many.
  void Append(std::span<const Problem> problems);
  void Clear();
  // What a cell shows.
  QString Text(int row, int column) const;
  // The problems the rows stand for: a fold, all those it counts.
  std::uint64_t ProblemCount() const { return problem_count_; }

 private:
  // The texts are made as the view asks for them.
  std::vector<Problem> rows_;
  std::uint64_t problem_count_ = 0;
};

class ProblemList : public QTreeView {
 public:
  explicit ProblemList(QWidget* parent);

  int Count() const { return model_.rowCount(); }
  QString Text(int row, int column) const { return model_.Text(row, column); }
  std::uint64_t ProblemCount() const { return model_.ProblemCount(); }
  void Add(std::span<const Problem> problems) { model_.Append(problems); }
  void Clear() { model_.Clear(); }

 private:
  ProblemListModel model_;
};

}  // namespace quarrimo
