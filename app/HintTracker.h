// SPDX-License-Identifier: GPL-3.0-or-later
// HintTracker: the application's current hint, across every window.
//
// Installed on the application, it watches the mouse entering and leaving
// widgets of any window. Entering a widget makes the current hint that of the
// widget or its nearest parent with one (empty when none has); leaving a
// widget makes it that of the parent the mouse is back over. Menus report the
// hint of the highlighted item through menuItemHovered(), and their closing
// through menuClosed(). Each change is handed to the handler (the main
// window's ShowLongHint).
#pragma once

// Qt
#include <QObject>
#include <QString>

// Local
#include <functional>

class QAction;

namespace kadrix {

class HintTracker : public QObject {
 public:
  using Handler = std::function<void(const QString& hint)>;

  explicit HintTracker(QObject* parent = nullptr);

  void setHandler(Handler handler) { handler_ = std::move(handler); }
  // The application's current hint, in its stored "|long" form.
  const QString& currentHint() const { return hint_; }
  void menuItemHovered(const QAction* action);
  // A menu closed: its item's hint goes; the line shows what the mouse is
  // over now (nothing when it is over no window of the program).
  void menuClosed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setHint(const QString& hint);

  Handler handler_;
  QString hint_;
};

}  // namespace kadrix
