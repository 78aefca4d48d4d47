// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small controls the main window is built from, where Qt's own widgets
// do not behave as the window needs: a speed button whose label is part of
// its glyph, a list box over a model (so very long lists fill quickly), a
// picture that takes its image's size, and a status bar of panels.

#include <QToolButton>
#include <QAbstractListModel>
#include <QFrame>
#include <QImage>
#include <QListView>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>
#include <vector>

#include "ui/clicking_view.h"

class QLabel;

namespace quarrimo {

// A plain raised button that shows only its glyph; `label` is what the glyph
// says, the button's name for screen readers. `margin` is the gap between the
// left edge and the glyph; -1 centres the glyph. It runs the command
// (QAction) it is given with setDefaultAction, as the menu item of the same
// command does, and is enabled with it; a checkable command shows pressed in
// while it is on.
class SpeedButton : public QToolButton {
  Q_OBJECT
 public:
  SpeedButton(const QPixmap& glyph, const QString& label, int margin, QWidget* parent);
  const QPixmap& Glyph() const { return glyph_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap glyph_;
  int margin_;
};

// Shows a line's full text as its tooltip when the line is too narrow for
// it, and no tooltip otherwise; used by every list of the window.
class FullTextTipDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
};

// The lines of a list box. Appending one line costs the same however many
// lines the list already holds.
class LineModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void Append(const QString& line);
  void Clear();
  const QString& Line(int row) const { return lines_[static_cast<std::size_t>(row)]; }

 private:
  std::vector<QString> lines_;
};

// A list box: lines of text of one fixed height, a current line (the one
// with the focus) and, when multi-select is on, any number of selected lines.
// Moving the current line is the user's choice of a line (ui/clicking_view.h).
class ListBox : public ClickingView<QListView> {
  Q_OBJECT
 public:
  ListBox(int item_height, bool multi_select, QWidget* parent);

  int Count() const { return model_.rowCount(); }
  QString Line(int row) const { return model_.Line(row); }
  void Add(const QString& line) { model_.Append(line); }
  void Clear() { model_.Clear(); }
  // The current line, or -1.
  int ItemIndex() const;
  // Makes `row` current and selected, without counting as a user click.
  void SelectOnly(int row);
  bool Selected(int row) const;
  // The line under a point of the list's client area, or -1 below the last line.
  int LineAt(const QPoint& point) const;
  int ItemHeight() const { return item_height_; }

 signals:
  // The user changed the selection or clicked a line (mouse or keys).
  void Click();
  // A double-click anywhere in the list, or Enter.
  void DblClick();
  // Any button pressed, at a point of the list's client area.
  void MouseDown(Qt::MouseButton button, QPoint point);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void EmitClick() override { emit Click(); }
  void EmitDblClick() override { emit DblClick(); }
  void EmitMouseDown(Qt::MouseButton button, QPoint point) override { emit MouseDown(button, point); }

 private:
  LineModel model_;
  int item_height_;
};

// A picture shown from its top-left corner at a scale, natural size (1) unless
// told otherwise; the control takes the scaled picture's size. Mouse presses,
// moves and releases are reported in the control's own coordinates.
class Image : public QWidget {
  Q_OBJECT
 public:
  explicit Image(QWidget* parent);
  // Shows `picture` at natural size.
  void SetPicture(const QImage& picture);
  // Shows `picture` in the place of one of the same size, at the same scale
  // (the next picture of a video).
  void ReplacePicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  void SetScale(double scale);
  double Scale() const { return scale_; }

 signals:
  void MouseDown(Qt::MouseButton button, QPoint point);
  void MouseMove(QPoint point);
  void MouseUp(Qt::MouseButton button, QPoint point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
  double scale_ = 1;
};

// A status bar of sunken panels: panel 0 carries the status texts, panel 1
// (right-aligned) what the preview shows, panel 2 the mode and panel 3 the
// problem count; panel 4, which stands between panels 0 and 1, what the open
// movie's header says. Each panel's text is a label, so a screen reader reads
// it and hears it change; the bar itself tells assistive technology that it
// is the status bar. An overlay (the progress bar) can lie over panel 1.
class StatusBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPanels = 5;
  static constexpr int kMoviePanel = 4;
  explicit StatusBar(QWidget* parent);
  // The whole text, also where the panel shows it cut short.
  QString PanelText(int panel) const;
  void SetPanelText(int panel, const QString& text);
  // The text with what a screen reader says for it (in place of the text)
  // and a tooltip; empty ones leave the panel to its text alone.
  void SetPanelText(int panel, const QString& text, const QString& spoken, const QString& tip);
  // Empty for the movie's panel while it has no text: it is then not there,
  // and panel 1 starts where it would.
  QRect PanelRect(int panel) const;
  void SetOverlay(QWidget* overlay);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool Shown(int panel) const;
  void Place();
  QLabel* panels_[kPanels] = {};
  QString texts_[kPanels];
  QWidget* overlay_ = nullptr;
};

// The strip along the top that holds the toolbar in one band, with the
// band's grip at its left.
class CoolBar : public QFrame {
 public:
  explicit CoolBar(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quarrimo
