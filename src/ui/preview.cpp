// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/preview.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "ui/controls.h"
#include "ui/texts.h"

namespace quarrimo {
namespace {

// The scales the zoom steps through: halving and doubling with a step
// between, from a sixteenth to 64 times (a 1 × 1 picture becomes a square a
// user can see).
constexpr double kZoomLevels[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1, 1.5, 2,
                                  3,        4,       6,       8,       12,      16,      24, 32, 48, 64};
// No side is zoomed beyond this many pixels: painting cost grows with the
// scaled picture, and nobody needs to see a large picture 64 times over.
constexpr double kMostScaledSide = 65536;
// How much of the picture a drag must leave in view, on each axis.
constexpr int kKeptInView = 24;
// How far the arrow keys move the picture.
constexpr int kArrowStep = 32;
// Wheels report their turn in eighths of a degree; a notch is 15 degrees.
constexpr int kWheelNotch = 120;

// A framed widget is reported as a mere border; the preview is a pane that
// holds the picture and, while there is none, the hint.
QAccessibleInterface* PreviewAccessible(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(Preview::staticMetaObject.className()) || !object || !object->isWidgetType())
    return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
}

bool Same(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(a, b); }

// The next scale of the table above (or below) `scale`, or 0 when there is none.
double NextLevel(double scale, bool up) {
  if (up) {
    for (const double level : kZoomLevels)
      if (level > scale && !Same(level, scale)) return level;
  } else {
    for (auto it = std::rbegin(kZoomLevels); it != std::rend(kZoomLevels); ++it)
      if (*it < scale && !Same(*it, scale)) return *it;
  }
  return 0;
}

// A scale as a percentage: whole numbers from 100 up, three digits below.
QString Percent(double scale) {
  const double percent = scale * 100;
  return (percent >= 100 ? QString::number(qRound(percent)) : QString::number(percent, 'g', 3)) + u'%';
}

// `position` moved as little as needed so that [position, position + size)
// lies within [0, room) when it fits there.
int IntoRoom(int position, int size, int room) {
  if (size > room) return position;
  return std::clamp(position, 0, room - size);
}

}  // namespace

Preview::Preview(QWidget* parent) : QFrame(parent) {
  static const bool accessible = [] {
    QAccessible::installFactory(PreviewAccessible);
    return true;
  }();
  static_cast<void>(accessible);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  QPalette white = palette();
  white.setColor(QPalette::Window, white.color(QPalette::Light));
  setPalette(white);
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
  // Reached with Tab, so the keyboard can move and zoom the picture; a click
  // on it leaves the focus where it was, in the list.
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(texts::PreviewName());

  viewport_ = new QWidget(this);
  image_ = new Image(viewport_);
  image_->setObjectName(QStringLiteral("picture"));
  image_->setGeometry(0, 0, 33, 33);

  hint_ = new QLabel(viewport_);
  hint_->setObjectName(QStringLiteral("previewHint"));
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  hint_->setTextFormat(Qt::PlainText);
  hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette grey = hint_->palette();
  grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
  hint_->setPalette(grey);
  hint_->hide();

  play_ = new QToolButton(this);
  play_->setObjectName(QStringLiteral("playButton"));
  play_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  play_->setAutoRaise(false);
  play_->hide();
}

// The room inside the border. A widget not yet shown gets its resize event
// only when it is shown, so the viewport's own size may still be stale.
QSize Preview::Room() const { return contentsRect().size(); }

void Preview::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  viewport_->setGeometry(contentsRect());
  hint_->setGeometry(viewport_->rect().adjusted(24, 24, -24, -24));
  PlacePlayButton();
}

void Preview::PlacePlayButton() {
  constexpr int kMargin = 8;
  play_->adjustSize();
  const QRect inside = contentsRect();
  play_->move(inside.left() + kMargin, inside.bottom() - kMargin - play_->height());
  play_->raise();
}

// ---------------------------------------------------------------- picture and hint

void Preview::Show(const QImage& picture) {
  image_->SetPicture(picture);
  hint_->hide();
  if (fitting_) image_->SetScale(FitScale());
  Home();
  Announce();
}

void Preview::ShowFrame(const QImage& picture) {
  if (!HasPicture() || picture.size() != image_->Picture().size()) {
    Show(picture);
    return;
  }
  image_->ReplacePicture(picture);
}

void Preview::Clear(const QString& hint) {
  if (HasPicture()) image_->SetPicture(QImage());
  image_->move(0, 0);
  hint_->setText(hint);
  hint_->setVisible(!hint.isEmpty());
  Announce();
}

bool Preview::HasPicture() const { return !image_->Picture().isNull(); }

QString Preview::Hint() const { return hint_->isHidden() ? QString() : hint_->text(); }

void Preview::Home() {
  if (!fitting_ || !HasPicture()) {
    image_->move(0, 0);
    return;
  }
  const QSize room = Room();
  image_->move((room.width() - image_->width()) / 2, (room.height() - image_->height()) / 2);
}

// ---------------------------------------------------------------- zoom

double Preview::Zoom() const { return image_->Scale(); }

bool Preview::CanZoomIn() const {
  if (!HasPicture()) return false;
  const double next = NextLevel(Zoom(), true);
  const QSize size = image_->Picture().size();
  return next > 0 && std::max(size.width(), size.height()) * next <= kMostScaledSide;
}

bool Preview::CanZoomOut() const { return HasPicture() && NextLevel(Zoom(), false) > 0; }

// The keyboard's zoom keeps the top-left corner of what is in view where it
// is, as pictures start from their top-left corner: a picture in the corner
// stays there.
QPointF Preview::SeenCorner() const { return (image_->geometry() & QRect(QPoint(0, 0), Room())).topLeft(); }

void Preview::ZoomIn() { ZoomAbout(1, SeenCorner()); }

void Preview::ZoomOut() { ZoomAbout(-1, SeenCorner()); }

void Preview::ActualSize() {
  fitting_ = false;
  if (HasPicture()) image_->SetScale(1);
  Home();
  Announce();
}

void Preview::SetFitting(bool on) {
  if (on == fitting_) return;
  fitting_ = on;
  if (HasPicture()) image_->SetScale(on ? FitScale() : 1);
  Home();
  Announce();
}

double Preview::FitScale() const {
  const QSize size = image_->Picture().size();
  const QSize room = Room();
  if (size.isEmpty() || room.isEmpty()) return 1;
  return std::min(double(room.width()) / size.width(), double(room.height()) / size.height());
}

void Preview::ZoomAbout(int steps, QPointF anchor) {
  if (steps == 0 || !(steps > 0 ? CanZoomIn() : CanZoomOut())) return;
  double scale = Zoom();
  for (int i = 0; i < std::abs(steps); ++i) {
    const double next = NextLevel(scale, steps > 0);
    if (next <= 0) break;
    scale = next;
  }
  fitting_ = false;
  ApplyScale(scale, anchor);
}

void Preview::ApplyScale(double scale, QPointF anchor) {
  // The anchor is taken on the picture itself, so a zoom never throws the
  // picture away from a point beside it.
  const QRectF shown(image_->geometry());
  const QPointF on_picture(std::clamp(anchor.x(), shown.left(), shown.right()),
                           std::clamp(anchor.y(), shown.top(), shown.bottom()));
  const QPointF picture_point = (on_picture - shown.topLeft()) / image_->Scale();
  image_->SetScale(scale);
  const QPointF corner = on_picture - picture_point * scale;
  // A picture that fits the panel on an axis is wholly in view on it.
  const QSize room = Room();
  image_->move(IntoRoom(qRound(corner.x()), image_->width(), room.width()),
               IntoRoom(qRound(corner.y()), image_->height(), room.height()));
  KeepInView();
  Announce();
}

void Preview::KeepInView() {
  const QSize room = Room();
  const auto kept = [](int position, int size, int room_size) {
    const int keep = std::min(size, kKeptInView);
    return std::clamp(position, keep - size, std::max(keep - size, room_size - keep));
  };
  const QPoint at = image_->pos();
  const QPoint clamped(kept(at.x(), image_->width(), room.width()), kept(at.y(), image_->height(), room.height()));
  if (clamped != at) image_->move(clamped);
}

QString Preview::Description() const {
  if (!HasPicture()) return QString();
  const QSize size = image_->Picture().size();
  QString text = texts::PictureDescription(size.width(), size.height(), Percent(Zoom()));
  if (fitting_) text += texts::FittedSuffix();
  return text;
}

void Preview::Announce() {
  setAccessibleDescription(HasPicture() ? Description() : Hint());
  emit Changed();
}

// ---------------------------------------------------------------- mouse and keys

void Preview::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  event->accept();
  // Touchpads send small turns; they add up to whole steps.
  wheel_ += event->angleDelta().y();
  const int steps = wheel_ / kWheelNotch;
  wheel_ -= steps * kWheelNotch;
  ZoomAbout(steps, viewport_->mapFrom(this, event->position()));
}

void Preview::keyPressEvent(QKeyEvent* event) {
  // The arrows look further that way, as a scroll bar would.
  QPoint step;
  switch (event->key()) {
    case Qt::Key_Left: step = {kArrowStep, 0}; break;
    case Qt::Key_Right: step = {-kArrowStep, 0}; break;
    case Qt::Key_Up: step = {0, kArrowStep}; break;
    case Qt::Key_Down: step = {0, -kArrowStep}; break;
    case Qt::Key_Home:
      Home();
      return;
    default:
      QFrame::keyPressEvent(event);
      return;
  }
  if (!HasPicture()) return;
  image_->move(image_->pos() + step);
  KeepInView();
}

// The border shows where the keyboard is, as the lists' focused line does.
void Preview::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void Preview::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  update();
}

void Preview::focusOutEvent(QFocusEvent* event) {
  QFrame::focusOutEvent(event);
  update();
}

}  // namespace quarrimo
