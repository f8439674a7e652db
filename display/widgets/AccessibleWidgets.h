// AccessibleWidgets: how the program's own controls appear to screen
// readers (the accessibility tree Qt builds for assistive technology).
//
// Qt describes its standard controls itself; this adds the program's painted
// ones: the preview's picture is a graphic named after the picture. Call
// installAccessibleWidgets() once the application exists; it installs its
// factory once per process.
#pragma once

namespace kadrix {

void installAccessibleWidgets();

}  // namespace kadrix
