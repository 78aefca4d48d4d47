// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clicks of the window's lists and of its item table: how the user's
// mouse and keys on them become the three events that the window's handlers
// are written for, the same for every view.

#include <QKeyEvent>
#include <QModelIndex>
#include <QMouseEvent>
#include <QPoint>

namespace quarrimo {

// `View` is the Qt view a control is (QListView, QTableView, QListWidget),
// and the control reports through its own signals from the three hooks:
// - a click whenever the user chooses a line, by mouse or keys, and when a
//   left click lands on the line that is current already (a press that chose
//   a line is one click, not two);
// - a double-click for a double-click anywhere in the view, on a line or
//   not, and for Enter;
// - a mouse-down for every button pressed, at its point of the viewport.
// What choosing a line is, each control says by calling Chose(): for the
// lists a new current line, for the file pane a line selected. A change the
// program makes while a ByCode lives is no choice of the user's.
template <typename View>
class ClickingView : public View {
 public:
  using View::View;

 protected:
  // Marks the program's own changes of the current line or the selection.
  class ByCode {
   public:
    explicit ByCode(ClickingView& view) : view_(view), was_(view.by_code_) { view_.by_code_ = true; }
    ~ByCode() { view_.by_code_ = was_; }
    ByCode(const ByCode&) = delete;
    ByCode& operator=(const ByCode&) = delete;

   private:
    ClickingView& view_;
    bool was_;
  };

  virtual void EmitClick() = 0;
  virtual void EmitDblClick() = 0;
  virtual void EmitMouseDown(Qt::MouseButton /*button*/, QPoint /*point*/) {}

  // The user chose a line.
  void Chose() {
    if (by_code_) return;
    chose_ = true;
    EmitClick();
  }

  // By default a right-button press neither selects a line nor moves the
  // current line, so that a pop-up menu serves the lines the user chose
  // before; the file pane lets Qt select with it as with the left button.
  void SetRightPressSelects(bool selects) { right_press_selects_ = selects; }

  void mousePressEvent(QMouseEvent* event) override {
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::RightButton || right_press_selects_) {
      chose_ = false;
      View::mousePressEvent(event);
    }
    EmitMouseDown(event->button(), point);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    View::mouseReleaseEvent(event);
    const QModelIndex line = this->indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && !chose_ && line.isValid() && line.row() == this->currentIndex().row())
      EmitClick();
    chose_ = false;
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    View::mouseDoubleClickEvent(event);
    EmitDblClick();
  }

  // Enter does what a double-click does, so that a line can be opened
  // without a mouse.
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
      EmitDblClick();
      return;
    }
    View::keyPressEvent(event);
  }

 private:
  bool by_code_ = false;
  bool chose_ = false;  // during a press: it chose a line, so its release is no second click
  bool right_press_selects_ = false;
};

}  // namespace quarrimo
