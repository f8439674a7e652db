// SPDX-License-Identifier: GPL-3.0-or-later
// LocalPath: the one conversion between the paths Qt shows and the bytes the
// system's file calls take.
//
// A file name on Linux is bytes, not always valid UTF-8 (a name written on an
// old Latin-2 disk, say). Qt's own conversion turns such bytes into U+FFFD
// for good, so the file could no longer be named. Here every byte that is not
// part of a valid UTF-8 sequence becomes a lone low surrogate U+DC80..U+DCFF
// in the QString, and goes back to the same byte: any name round-trips.
// Valid UTF-8 converts as Qt converts it. Such a name shows with a
// replacement mark where the odd bytes are; nothing else changes.
//
// Code that names files with these paths goes through localPath to the
// system's calls (FileStream, stat, open), never through QFile or QFileInfo
// (which convert on their own).
#pragma once

// Qt
#include <QString>

// Standard
#include <string>
#include <string_view>

namespace kadrix {

// The system's bytes for path.
std::string localPath(const QString& path);
// The path the system's bytes name, as the program shows and keeps it.
QString qpath(std::string_view local);

}  // namespace kadrix
