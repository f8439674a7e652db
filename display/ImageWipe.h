// SPDX-License-Identifier: GPL-3.0-or-later
// wipeImage: overwrites a decoded picture's pixels with zeros and releases
// it, for the pictures of a protected package when it is closed or replaced.
//
// Only pixels no one else holds are overwritten: a QImage shares its pixels
// with its copies, and a copy still on screen must not turn black under its
// holder. Whoever wipes therefore lets the views go first (they then hold
// nothing), so the last holder's pixels are the ones overwritten.
#pragma once

// Qt
#include <QImage>

namespace kadrix {

// Returns whether pixels were overwritten (false for a null or shared image,
// which is only released).
bool wipeImage(QImage& image) noexcept;

}  // namespace kadrix
