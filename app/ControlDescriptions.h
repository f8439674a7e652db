// SPDX-License-Identifier: GPL-3.0-or-later
// ControlDescriptions: what the main window's controls say about themselves.
//
// The hint (hint line, tooltip, screen reader's description) and the Polish
// accessible name of the six navigation buttons, the strip and the detail
// fields. The controls are found by their objectName; a missing one is
// skipped. (The strip's pictures are list items of their own: the strip
// reads them from the package model, see AccessibleWidgets.)
#pragma once

class QWidget;

namespace kadrix {

void describeMainWindow(QWidget& window, QWidget& strip);

}  // namespace kadrix
