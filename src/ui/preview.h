// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview area in the middle of the main window: a bordered panel that
// clips the picture of the selected line. A picture starts at its natural
// size in the top-left corner; it can be zoomed, fitted to the panel and
// dragged, but never out of view. While there is nothing to show, a short
// hint says what to do. Anything else that previews an item (a player for a
// sound) belongs in this panel too.

#include <QFrame>
#include <QImage>
#include <QPointF>
#include <QString>

class QLabel;
class QToolButton;

namespace quarrimo {

class Image;

class Preview : public QFrame {
  Q_OBJECT
 public:
  explicit Preview(QWidget* parent);

  // picture: the picture control, inside the border.
  Image* Picture() const { return image_; }

  // A new picture: natural size in the top-left corner, or fitted when
  // fitting is on.
  void Show(const QImage& picture);
  // The next picture of a video: in the place of the last one, zoomed and
  // placed as it was when it has the same size.
  void ShowFrame(const QImage& picture);
  // No picture; `hint` (none when empty) in its place.
  void Clear(const QString& hint);

  // The play/stop control in the bottom-left corner, shown while a sound or
  // a video is selected.
  QToolButton* PlayButton() const { return play_; }
  bool HasPicture() const;
  QString Hint() const;
  // Where a new picture starts: the top-left corner, or centred when fitted.
  void Home();

  // The scale the picture is shown at, 1 being natural size.
  double Zoom() const;
  bool Fitting() const { return fitting_; }
  bool CanZoomIn() const;
  bool CanZoomOut() const;
  void ZoomIn();
  void ZoomOut();
  // Natural size in the top-left corner; ends fitting.
  void ActualSize();
  // Fitting scales every new picture to fill the panel, small ones up and
  // large ones down, and centres it.
  void SetFitting(bool on);

  // Moves the picture back, if need be, so that part of it stays in view.
  void KeepInView();

  // The picture's size and scale for the status bar, e.g. "40×30 像素，缩放 100%";
  // empty without a picture.
  QString Description() const;

 signals:
  // The picture, its scale or the fitting changed.
  void Changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // One zoom step in or out (`steps` < 0) about a point of the viewport,
  // which stays over the same point of the picture.
  void ZoomAbout(int steps, QPointF anchor);
  void ApplyScale(double scale, QPointF anchor);
  QSize Room() const;
  QPointF SeenCorner() const;
  double FitScale() const;
  void Announce();
  void PlacePlayButton();

  QWidget* viewport_ = nullptr;
  Image* image_ = nullptr;
  QLabel* hint_ = nullptr;
  QToolButton* play_ = nullptr;
  bool fitting_ = false;
  int wheel_ = 0;  // wheel turn not yet spent on a zoom step, in eighths of a degree
};

}  // namespace quarrimo
