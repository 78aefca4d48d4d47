// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/item_table.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <cmath>

#include "ui/controls.h"
#include "ui/player.h"
#include "ui/texts.h"

namespace quarrimo {

// The cast holds only while KindFamily keeps kAll at 0 and lists the item families in the same
// order as extract/item.h. A family added in one place alone would shift every later one to the
// wrong filter choice.
KindFamily KindFamilyOf(const Item& item) {
  // The filter's choices after 全部 are the item families, in their order.
  return static_cast<KindFamily>(static_cast<int>(FamilyOf(item)) + 1);
}

QStringList FamilyNames() { return texts::KindFamilies(); }

// The first division has already reached the first unit, so each further one moves a step along
// the list: 12582912 bytes give 12288, then 12.0 with the second unit.
QString HumanSize(std::uint64_t bytes) {
  if (bytes < 1024) return texts::Bytes(bytes);
  const QStringList units = texts::SizeUnits();
  double value = static_cast<double>(bytes) / 1024;
  qsizetype unit = 0;
  // Stops at the last unit, so a huge count shows a larger number instead of indexing past the
  // list.
  while (value >= 1024 && unit + 1 < units.size()) {
    value /= 1024;
    ++unit;
  }
  return QString::number(value, 'f', 1) + u' ' + units[unit];
}

std::optional<double> DurationOf(const Item& item) {
  const ItemFacts& f = item.facts;
  if (KindFamilyOf(item) == KindFamily::kSounds && f.samples && f.rate && *f.rate > 0)
    return static_cast<double>(*f.samples) / *f.rate;
  if (item.kind == ItemKind::kVideo && f.frames && f.frame_rate && *f.frame_rate > 0)
    return *f.frames / *f.frame_rate;
  return std::nullopt;
}

// ---------------------------------------------------------------- model

int ItemTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: Qt asks with a valid parent for the children of a cell, and there are none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ItemTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// Answers from the stored Row alone, so painting, sorting and filtering never go back to the
// catalogue item.
QVariant ItemTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == kFamilyRole) return static_cast<int>(row.family);
  // Sorting gets raw numbers where the display gets text; as text, "12.0 MB" would come before
  // "2.0 KB".
  if (role == kSortRole) {
    switch (index.column()) {
      case kLine: return index.row();  // movie order
      case kKind: return QString::fromUtf8(KindText(row.kind).data(), static_cast<qsizetype>(KindText(row.kind).size()));
      // A size not known yet sorts as 0 but is displayed blank, unlike a true size of zero.
      case kSize: return QVariant::fromValue<qulonglong>(row.size.value_or(0));
      case kDimensions:
        // Pictures sort by area: 100 × 50 (5000) comes before 80 × 80 (6400). One side is widened
        // to 64 bits first, so the product of two 32-bit sides cannot overflow.
        return row.width && row.height ? QVariant::fromValue<qulonglong>(std::uint64_t{*row.width} * *row.height)
                                       : QVariant::fromValue<qulonglong>(0);
      // With -1, rows without a duration stay apart from a real duration of zero.
      case kDuration: return row.seconds.value_or(-1.0);
      default: return {};
    }
  }
  if (role == Qt::TextAlignmentRole && index.column() != kLine && index.column() != kKind)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  switch (index.column()) {
    case kLine: return row.line;
    case kKind: {
      const std::string_view kind = KindText(row.kind);
      return QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size()));
    }
    case kSize: return row.size ? HumanSize(*row.size) : QString();
    case kDimensions:
      return row.width && row.height ? texts::Dimensions(*row.width, *row.height) : QString();
    case kDuration: return row.seconds ? Player::Duration(*row.seconds) : QString();
    default: return {};
  }
}

QVariant ItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const QStringList titles = texts::ItemColumns();
  return section >= 0 && section < titles.size() ? QVariant(titles[section]) : QVariant();
}

void ItemTableModel::Append(const Item& item) {
  // The count before the insertion is the new row's number. Rows are only ever added at the end,
  // which keeps row i equal to item i.
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  Row r;
  r.line = QString::fromUtf8(item.line.data(), static_cast<qsizetype>(item.line.size()));
  r.kind = item.kind;
  r.family = KindFamilyOf(item);
  // Bytes made on demand (a video's file, a playable sound) are not made
  // for the table: the walk may still be gathering them.
  r.size = item.bytes.KnownSize();
  // Pictures, videos and the drawings of shapes and fonts have a size.
  if (item.facts.width && item.facts.height && KindFamilyOf(item) != KindFamily::kSounds) {
    r.width = item.facts.width;
    r.height = item.facts.height;
  }
  r.seconds = DurationOf(item);
  rows_.push_back(std::move(r));
  endInsertRows();
}

void ItemTableModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

// ---------------------------------------------------------------- filter

void ItemTableFilter::SetFamily(KindFamily family) {
  if (family == family_) return;
  family_ = family;
  // Runs filterAcceptsRow again for the rows, so family_ must already hold the new choice.
  invalidateRowsFilter();
}

// Equal values keep movie order.
bool ItemTableFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = left.data(sortRole());
  const QVariant b = right.data(sortRole());
  const auto order = QVariant::compare(a, b);
  if (order == QPartialOrdering::Less) return true;
  if (order == QPartialOrdering::Greater) return false;
  // For a descending sort the proxy calls lessThan with its arguments swapped, so the row test is
  // swapped too. With equal rows 2 and 5 it asks about (5, 2); 5 > 2 answers true, and 2 still
  // comes first.
  return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

bool ItemTableFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  if (family_ == KindFamily::kAll) return true;
  // Column 0 serves as well as any other, since the family role ignores the column.
  const QModelIndex index = sourceModel()->index(source_row, 0, source_parent);
  return index.data(ItemTableModel::kFamilyRole).toInt() == static_cast<int>(family_);
}

// ---------------------------------------------------------------- view

ItemTable::ItemTable(int row_height, QWidget* parent)
    : ClickingView(parent), model_(this), filter_(this), row_height_(row_height) {
  filter_.setSourceModel(&model_);
  filter_.setSortRole(ItemTableModel::kSortRole);
  setModel(&filter_);
  setItemDelegate(new FullTextTipDelegate(this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setContextMenuPolicy(Qt::PreventContextMenu);  // a pop-up menu opens only when the window says so
  setShowGrid(false);
  setWordWrap(false);
  setTabKeyNavigation(false);  // Tab leaves the table, as it left the list
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(row_height);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // movie order until a column is clicked
  horizontalHeader()->setStretchLastSection(true);
  // The line column shows today's lines whole; the facts follow to its right.
  const int widths[ItemTableModel::kColumns] = {84, 44, 72, 80, 56};
  for (int column = 0; column < ItemTableModel::kColumns; ++column)
    horizontalHeader()->resizeSection(column, widths[column]);
  // The header has flipped its indicator by the time it tells of the click.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SortBy(column, horizontalHeader()->sortIndicatorOrder()); });
}

void ItemTable::SortBy(int column, Qt::SortOrder order) {
  // Keeps the header's arrow right when code calls this; after a click it already shows these
  // values.
  horizontalHeader()->setSortIndicator(column, order);
  filter_.sort(column, order);
  // Sorting can carry the current row out of sight.
  if (currentIndex().isValid()) scrollTo(currentIndex());
}

// Invalid both for a row the filter hides and for one that does not exist; callers must check.
QModelIndex ItemTable::ViewIndex(int row) const { return filter_.mapFromSource(model_.index(row, 0)); }

int ItemTable::ViewRow(int row) const {
  const QModelIndex index = ViewIndex(row);
  return index.isValid() ? index.row() : -1;
}

int ItemTable::ItemIndex() const {
  const QModelIndex current = filter_.mapToSource(currentIndex());
  return current.isValid() ? current.row() : -1;
}

void ItemTable::SelectOnly(int row) {
  // Has to live to the end of the function, as both the filter change and the new current index
  // below can move the current row.
  const ByCode by_code(*this);
  // The range test tells a hidden row from a missing one; only a hidden one resets the filter.
  if (!ViewIndex(row).isValid() && row >= 0 && row < Count()) SetFamily(KindFamily::kAll);
  // Looked up again because the filter may just have changed.
  const QModelIndex index = ViewIndex(row);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (index.isValid()) scrollTo(index);
}

bool ItemTable::Selected(int row) const {
  const QModelIndex index = ViewIndex(row);
  return index.isValid() && selectionModel()->isSelected(index);
}

std::vector<int> ItemTable::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(filter_.mapToSource(index).row());
  // The selection comes as view rows in no promised order; mapped to items 7 and 2, they are
  // returned as 2, 7.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int ItemTable::LineAt(const QPoint& point) const {
  const QModelIndex index = filter_.mapToSource(indexAt(point));
  return index.isValid() ? index.row() : -1;
}

void ItemTable::SetFamily(KindFamily family) { filter_.SetFamily(family); }

void ItemTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // A move from no current row counts as a choice, since an invalid index has row -1; losing the
  // current row does not.
  if (current.isValid() && current.row() != previous.row()) Chose();
}

QMimeData* ItemTable::DragData() const {
  const std::vector<int> rows = SelectedRows();
  return drag_source_ && !rows.empty() ? drag_source_(rows) : nullptr;
}

void ItemTable::startDrag(Qt::DropActions) {
  QMimeData* files = DragData();
  if (!files) return;
  // Qt deletes the drag object itself, and setMimeData gives it ownership of the files, so neither
  // is deleted here.
  auto* drag = new QDrag(this);
  drag->setMimeData(files);
  drag->exec(Qt::CopyAction);
}

}  // namespace quarrimo
