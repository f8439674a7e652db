// SPDX-License-Identifier: GPL-3.0-or-later
// LocalPath: the one conversion between the paths Qt shows and the bytes the
// system's file calls take (QFile's encoding of file names, so a name that is
// not valid in the locale's encoding still round-trips).
#pragma once

// Qt
#include <QFile>
#include <QString>

// Standard
#include <string>

namespace kadrix {

// The system's bytes for path.
inline std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
// The path the system's bytes name, as Qt shows it.
inline QString qpath(const std::string& local) { return QFile::decodeName(QByteArray::fromStdString(local)); }

}  // namespace kadrix
