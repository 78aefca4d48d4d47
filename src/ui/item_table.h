// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The item table: one row per catalogue item, in movie order. The first
// column is the item's line exactly as the list has always shown it (row i
// is item i); then its kind, its size, a picture's width × height and a
// sound's or video's duration. Any column sorts (the first one back to movie
// order), and a filter shows one family of kinds. Rows are always named by
// their place in the movie, whatever the sorting and filtering show.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QTableView>

class QMimeData;
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "extract/item.h"
#include "ui/clicking_view.h"

namespace quarrimo {

// The families the filter offers, in the order of its choices.
// kAll, then the item families in their order (extract/item.h).
// Frames are made by the command line alone (--frames): the filter offers no
// entry for them.
enum class KindFamily { kAll, kPictures, kSounds, kVideo, kData, kShapes, kFonts, kTexts, kButtons, kFrames };
KindFamily KindFamilyOf(const Item& item);
QStringList FamilyNames();  // 全部, 图片, 声音, 视频, 数据, 形状, 字体, 文本, 按钮

// A byte count as people read it: "512 字节", "1.5 KB", "12.0 MB".
QString HumanSize(std::uint64_t bytes);
// How long a sound or a video lasts, from what the movie states of it.
std::optional<double> DurationOf(const Item& item);

class ItemTableModel : public QAbstractTableModel {
 public:
  enum Column { kLine, kKind, kSize, kDimensions, kDuration, kColumns };
  // The role whose value a column sorts by.
  static constexpr int kSortRole = Qt::UserRole;
  static constexpr int kFamilyRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Append(const Item& item);
  void Clear();
  const QString& Line(int row) const { return rows_[static_cast<std::size_t>(row)].line; }

 private:
  struct Row {
    QString line;
    ItemKind kind = ItemKind::kNone;
    KindFamily family = KindFamily::kAll;
    std::optional<std::uint64_t> size;  // unknown for bytes not made yet
    std::optional<std::uint32_t> width, height;
    std::optional<double> seconds;
  };
  std::vector<Row> rows_;
};

// Sorting and the kind filter over the model.
class ItemTableFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetFamily(KindFamily family);
  KindFamily Family() const { return family_; }

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  KindFamily family_ = KindFamily::kAll;
};

// Moving the current row to another row is the user's choice of a line
// (ui/clicking_view.h); moving it along its row is not.
class ItemTable : public ClickingView<QTableView> {
  Q_OBJECT
 public:
  ItemTable(int row_height, QWidget* parent);

  // Rows are the items' places in the movie (the model's rows).
  int Count() const { return model_.rowCount(); }
  QString Line(int row) const { return model_.Line(row); }
  void Add(const Item& item) { model_.Append(item); }
  void Clear() { model_.Clear(); }
  // The current row, or -1.
  int ItemIndex() const;
  // Makes `row` current and selected alone, without counting as a user click.
  // A row the filter hides is shown again first.
  void SelectOnly(int row);
  bool Selected(int row) const;
  // The selected rows in movie order.
  std::vector<int> SelectedRows() const;
  // The row under a point of the table's viewport, or -1 below the last row.
  int LineAt(const QPoint& point) const;
  int ItemHeight() const { return row_height_; }
  void SetFamily(KindFamily family);
  KindFamily Family() const { return filter_.Family(); }
  // Sorts the rows by a column, as a click on its header does; the first
  // column is movie order.
  void SortBy(int column, Qt::SortOrder order = Qt::AscendingOrder);

  // Where a row shows in the view (sorted and filtered), or -1 when hidden.
  int ViewRow(int row) const;
  // What a drag of the selected rows carries (files made on demand), or
  // nullptr.
  QMimeData* DragData() const;
  void SetDragSource(std::function<QMimeData*(const std::vector<int>& rows)> source) { drag_source_ = std::move(source); }

 signals:
  // The user changed the current row or clicked one (mouse or keys).
  void Click();
  // A double-click anywhere in the table, or Enter.
  void DblClick();
  // Any button pressed, at a point of the table's viewport.
  void MouseDown(Qt::MouseButton button, QPoint point);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void startDrag(Qt::DropActions actions) override;
  void EmitClick() override { emit Click(); }
  void EmitDblClick() override { emit DblClick(); }
  void EmitMouseDown(Qt::MouseButton button, QPoint point) override { emit MouseDown(button, point); }

 private:
  QModelIndex ViewIndex(int row) const;
  ItemTableModel model_;
  ItemTableFilter filter_;
  std::function<QMimeData*(const std::vector<int>&)> drag_source_;
  int row_height_;
};

}  // namespace quarrimo
