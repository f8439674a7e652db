// SPDX-License-Identifier: GPL-3.0-or-later
// ControlDescriptions: what the main window's controls say about themselves.
//
// The hint (hint line, tooltip, screen reader's description) and the Polish
// accessible name of the six navigation buttons, the strip and the detail
// fields, and the strip's picture cells as list items. The controls are
// found by their objectName; a missing one is skipped.
#pragma once

class QWidget;

namespace kadrix {

class AccessibleCells;
class PackageView;

void describeMainWindow(QWidget& window, QWidget& strip);

// Makes the strip a list of the pictures it shows, read from view, for
// screen readers; the owner calls changed() on the result after every
// change of the page or the selection.
AccessibleCells* describeStripCells(QWidget& strip, PackageView& view);

}  // namespace kadrix
