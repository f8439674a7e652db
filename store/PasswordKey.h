// SPDX-License-Identifier: GPL-3.0-or-later
// passwordKey: the key bytes a password gives in each protected mode. The one
// place that knows them, for the window, kadrix-pak and the recovery alike.
//
// The compatible encryption keys its cipher with the password's Windows-1250
// bytes (a character outside that code page becomes '?'); the sealed mode
// with its UTF-8 bytes whole. Nothing is checked here: saving checks a
// compatible password first (CompatiblePassword.h), opening takes whatever it
// is given, so files written earlier still open.
#pragma once

// Qt
#include <QStringView>

// Standard
#include <string_view>

// Local
#include "container/QuavStreamCol.h"
#include "container/SecretBytes.h"

namespace kadrix {

SecretBytes passwordKey(QStringView password, TQuavStreams::KeyMode mode);
// The same for a password held as UTF-8 (a password file, a terminal).
SecretBytes passwordKey(std::string_view utf8, TQuavStreams::KeyMode mode);

}  // namespace kadrix
