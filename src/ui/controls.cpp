#include "ui/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <qdrawutil.h>

namespace quarrimo {
namespace {

// Every line of a list box has the same height, whatever the font says.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

}  // namespace

// ---------------------------------------------------------------- SpeedButton

SpeedButton::SpeedButton(const QPixmap& glyph, int margin, QWidget* parent)
    : QToolButton(parent), glyph_(glyph), margin_(margin) {
  setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
}

void SpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  option.initFrom(this);
  option.features = QStyleOptionButton::None;
  if (isDown()) option.state |= QStyle::State_Sunken;
  else option.state |= QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

  QPixmap shown = glyph_;
  if (!isEnabled()) shown = style()->generatedIconPixmap(QIcon::Disabled, glyph_, &option);
  const QSize size = glyph_.deviceIndependentSize().toSize();
  const int x = margin_ < 0 ? (width() - size.width()) / 2 : margin_;
  int y = (height() - size.height()) / 2;
  if (isDown()) y += 1;
  painter.setClipRect(rect().adjusted(1, 1, -1, -1));
  painter.drawPixmap(isDown() ? x + 1 : x, y, shown);
}

// ---------------------------------------------------------------- LineModel

int LineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LineModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return Line(index.row());
}

void LineModel::Append(const QString& line) {
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  lines_.push_back(line);
  endInsertRows();
}

void LineModel::Clear() {
  beginResetModel();
  lines_.clear();
  endResetModel();
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox(int item_height, bool multi_select, QWidget* parent)
    : QListView(parent), model_(this), item_height_(item_height) {
  setModel(&model_);
  setItemDelegate(new FixedHeightDelegate(item_height, this));
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(multi_select ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  setContextMenuPolicy(Qt::PreventContextMenu);  // a pop-up menu opens only when the window says so
}

int ListBox::ItemIndex() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ListBox::SelectOnly(int row) {
  selecting_ = true;
  const QModelIndex index = model_.index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
  selecting_ = false;
}

bool ListBox::Selected(int row) const { return selectionModel()->isSelected(model_.index(row, 0)); }

int ListBox::LineAt(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  return index.isValid() ? index.row() : -1;
}

void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  if (selecting_ || !current.isValid()) return;
  press_changed_current_ = true;
  emit Click();
}

void ListBox::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // A right-button press neither selects a line nor moves the current line.
  if (event->button() != Qt::RightButton) {
    press_changed_current_ = false;
    QListView::mousePressEvent(event);
  }
  emit MouseDown(event->button(), point);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  // A click on the line that is already current is still a click.
  const int line = LineAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && !press_changed_current_ && line >= 0 && line == ItemIndex())
    emit Click();
  press_changed_current_ = false;
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  emit DblClick();
}

// ---------------------------------------------------------------- Image

Image::Image(QWidget* parent) : QWidget(parent) {}

void Image::SetPicture(const QImage& picture) {
  picture_ = picture;
  resize(picture_.size());
  update();
}

void Image::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  // A picture with transparency over a checkerboard, so that what is
  // transparent shows as such rather than as the panel's white.
  if (picture_.hasAlphaChannel()) {
    constexpr int kSquare = 8;
    for (int y = 0; y < height(); y += kSquare)
      for (int x = 0; x < width(); x += kSquare)
        painter.fillRect(x, y, kSquare, kSquare, ((x + y) / kSquare) % 2 == 0 ? QColor(0xcc, 0xcc, 0xcc) : Qt::white);
  }
  painter.drawImage(0, 0, picture_);
}

void Image::mousePressEvent(QMouseEvent* event) { emit MouseDown(event->button(), event->position().toPoint()); }
void Image::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event->position().toPoint()); }
void Image::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event->button(), event->position().toPoint()); }

// ---------------------------------------------------------------- StatusBar

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {}

void StatusBar::SetPanelText(int panel, const QString& text) {
  texts_[panel != 0] = text;
  update();
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  int left = 0;
  for (int i = 0; i < 2; ++i) {
    const QRect panel(left, 2, kPanelWidths[i], height() - 2);
    qDrawShadePanel(&painter, panel, palette(), /*sunken=*/true, 1);
    const Qt::Alignment align = Qt::AlignVCenter | (i == 0 ? Qt::AlignLeft : Qt::AlignRight);
    painter.drawText(panel.adjusted(3, 0, -3, 0), static_cast<int>(align), texts_[i]);
    left += kPanelWidths[i] + 2;
  }
}

// ---------------------------------------------------------------- CoolBar

CoolBar::CoolBar(QWidget* parent) : QFrame(parent) { setFrameStyle(QFrame::Panel | QFrame::Raised); }

void CoolBar::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  // The band's grip: two raised ridges.
  for (int x : {3, 6}) qDrawShadeLine(&painter, x, 4, x, height() - 5, palette(), /*sunken=*/false, 1);
}

}  // namespace quarrimo
