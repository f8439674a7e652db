// ControlDescriptions: what the main window's controls say about themselves.
//
// The hint (hint line, tooltip, screen reader's description) and the Polish
// accessible name of the six navigation buttons, the strip and the detail
// fields. The controls are found by their objectName; a missing one is
// skipped.
#pragma once

class QWidget;

namespace kadrix {

void describeMainWindow(QWidget& window, QWidget& strip);

}  // namespace kadrix
