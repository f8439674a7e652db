// SPDX-License-Identifier: GPL-3.0-or-later
// HelpText: the fixed Polish text of the help window.
#pragma once

// Qt
#include <QString>

namespace kadrix {

QString helpText();

}  // namespace kadrix
