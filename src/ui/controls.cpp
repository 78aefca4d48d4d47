// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls.h"
#include "ui/texts.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>
#include <algorithm>
#include <qdrawutil.h>

namespace quarrimo {
namespace {

// Every line of a list box has the same height, whatever the font says.
class FixedHeightDelegate : public FullTextTipDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : FullTextTipDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

// Screen readers look for the status bar by its role (Orca reads it on a key
// of its own); a plain widget would be reported as a mere pane.
QAccessibleInterface* StatusBarAccessible(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(StatusBar::staticMetaObject.className()) || !object || !object->isWidgetType())
    return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
}

}  // namespace

// ---------------------------------------------------------------- FullTextTipDelegate

bool FullTextTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip || !index.isValid())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  // Where the text starts and where it can be seen: a line is cut by the
  // room the delegate gives it and by the edge of the list.
  const QRect room = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const int start = room.left() + margin;
  const int visible_end = std::min(room.right() + 1 - margin, view->viewport()->width());
  if (start + item.fontMetrics.horizontalAdvance(item.text) <= visible_end) {
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(event->globalPos(), item.text, view->viewport(), option.rect);
  return true;
}

// ---------------------------------------------------------------- SpeedButton

SpeedButton::SpeedButton(const QPixmap& glyph, const QString& label, int margin, QWidget* parent)
    : QToolButton(parent), glyph_(glyph), margin_(margin) {
  setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
  setAccessibleName(label);
}

void SpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  option.initFrom(this);
  option.features = QStyleOptionButton::None;
  // A command that is on (a toggle) stays pressed in.
  const bool pressed = isDown() || isChecked();
  if (pressed) option.state |= QStyle::State_Sunken;
  else option.state |= QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);

  QPixmap shown = glyph_;
  if (!isEnabled()) shown = style()->generatedIconPixmap(QIcon::Disabled, glyph_, &option);
  const QSize size = glyph_.deviceIndependentSize().toSize();
  const int x = margin_ < 0 ? (width() - size.width()) / 2 : margin_;
  int y = (height() - size.height()) / 2;
  if (pressed) y += 1;
  painter.setClipRect(rect().adjusted(1, 1, -1, -1));
  painter.drawPixmap(pressed ? x + 1 : x, y, shown);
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
    : ClickingView(parent), model_(this), item_height_(item_height) {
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
  const ByCode by_code(*this);
  const QModelIndex index = model_.index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
}

bool ListBox::Selected(int row) const { return selectionModel()->isSelected(model_.index(row, 0)); }

int ListBox::LineAt(const QPoint& point) const {
  const QModelIndex index = indexAt(point);
  return index.isValid() ? index.row() : -1;
}

void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  if (current.isValid()) Chose();
}

// ---------------------------------------------------------------- Image

Image::Image(QWidget* parent) : QWidget(parent) {}

void Image::SetPicture(const QImage& picture) {
  picture_ = picture;
  scale_ = 1;
  resize(picture_.size());
  update();
}

void Image::ReplacePicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void Image::SetScale(double scale) {
  scale_ = scale;
  // At least one pixel, so a picture scaled far down can still be found and dragged.
  resize(std::max(1, qRound(picture_.width() * scale)), std::max(1, qRound(picture_.height() * scale)));
  update();
}

void Image::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  // A picture with transparency over a checkerboard, so that what is
  // transparent shows as such rather than as the panel's white. The squares
  // keep their size whatever the zoom.
  if (picture_.hasAlphaChannel()) {
    constexpr int kSquare = 8;
    for (int y = 0; y < height(); y += kSquare)
      for (int x = 0; x < width(); x += kSquare)
        painter.fillRect(x, y, kSquare, kSquare, ((x + y) / kSquare) % 2 == 0 ? QColor(0xcc, 0xcc, 0xcc) : Qt::white);
  }
  if (scale_ == 1) {
    painter.drawImage(0, 0, picture_);
    return;
  }
  // Enlarged pixels stay sharp squares, so a tiny picture can be read pixel
  // by pixel; a reduced picture is smoothed rather than thinned out.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 1);
  painter.drawImage(rect(), picture_);
}

void Image::mousePressEvent(QMouseEvent* event) { emit MouseDown(event->button(), event->position().toPoint()); }
void Image::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event->position().toPoint()); }
void Image::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event->button(), event->position().toPoint()); }

// ---------------------------------------------------------------- StatusBar

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  static const bool accessible = [] {
    QAccessible::installFactory(StatusBarAccessible);
    return true;
  }();
  static_cast<void>(accessible);
  setAccessibleName(texts::StatusBarName());
  for (int i = 0; i < kPanels; ++i) {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);  // file names are never markup
    label->setAlignment(Qt::AlignVCenter | (i == 1 ? Qt::AlignRight : Qt::AlignLeft));
    panels_[i] = label;
  }
  Place();
}

// Panel 0 is 150 wide; the mode and the problem count keep their widths at
// the right end; panel 1 and the movie's panel share the rest. The movie's
// panel is as wide as its text while panel 1's text fits beside it; when the
// two do not fit, panel 1 comes first (what is chosen now, with no tooltip,
// and cut at its start for it is right-aligned), and the movie's panel is
// cut, down to a quarter of the room. No panel asks for room: a narrow
// window cuts them, the bar never widens the window.
QRect StatusBar::PanelRect(int panel) const {
  constexpr int kGap = 2;
  constexpr int kMargin = 4;  // the label's inset at either side, and a pixel of air
  constexpr int kOnScreen[kPanels] = {0, kMoviePanel, 1, 2, 3};
  const auto needs = [this](int i) {
    return texts_[i].isEmpty() ? 0 : panels_[i]->fontMetrics().horizontalAdvance(texts_[i]) + 2 * kMargin;
  };
  int widths[kPanels] = {150, 0, 96, 70, 0};
  int rest = width();
  for (const int i : {0, 2, 3}) rest -= widths[i] + kGap;
  if (Shown(kMoviePanel)) {
    const int room = std::max(rest / 4, rest - needs(1)) - kGap;
    widths[kMoviePanel] = std::clamp(needs(kMoviePanel), 0, std::max(room, 0));
    rest -= widths[kMoviePanel] + kGap;
  }
  widths[1] = std::max(rest, 0);
  int left = 0;
  for (const int i : kOnScreen) {
    if (!Shown(i)) {
      if (panel == i) return {};
      continue;
    }
    if (i == panel) return {left, 2, widths[i], height() - 2};
    left += widths[i] + kGap;
  }
  return {};
}

bool StatusBar::Shown(int panel) const { return panel != kMoviePanel || !texts_[panel].isEmpty(); }

void StatusBar::Place() {
  for (int i = 0; i < kPanels; ++i) {
    panels_[i]->setGeometry(PanelRect(i).adjusted(3, 1, -3, -1));
    panels_[i]->setVisible(Shown(i));
  }
  // Cut short, the movie's panel says so; its tooltip and its spoken text
  // still hold the whole.
  QLabel* movie = panels_[kMoviePanel];
  movie->setText(movie->fontMetrics().elidedText(texts_[kMoviePanel], Qt::ElideRight, movie->width()));
  if (overlay_) overlay_->setGeometry(PanelRect(1).adjusted(0, 1, 0, -1));
}

void StatusBar::SetOverlay(QWidget* overlay) {
  overlay_ = overlay;
  overlay_->setParent(this);
  overlay_->raise();
  Place();
}

QString StatusBar::PanelText(int panel) const { return texts_[std::clamp(panel, 0, kPanels - 1)]; }

void StatusBar::SetPanelText(int panel, const QString& text) { SetPanelText(panel, text, QString(), QString()); }

void StatusBar::SetPanelText(int panel, const QString& text, const QString& spoken, const QString& tip) {
  panel = std::clamp(panel, 0, kPanels - 1);
  texts_[panel] = text;
  QLabel* label = panels_[panel];
  label->setText(text);
  // Unchanged, they stay untouched: a screen reader hears of every new name.
  if (label->accessibleName() != spoken) label->setAccessibleName(spoken);
  if (label->toolTip() != tip) label->setToolTip(tip);
  // The movie's panel makes room for panel 1's text.
  if (panel == kMoviePanel || (panel == 1 && Shown(kMoviePanel))) {
    Place();
    update();
  }
}

void StatusBar::resizeEvent(QResizeEvent*) { Place(); }

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < kPanels; ++i)
    if (Shown(i)) qDrawShadePanel(&painter, PanelRect(i), palette(), /*sunken=*/true, 1);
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
