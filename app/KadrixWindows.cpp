// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KadrixWindows.h"

// Qt
#include <QSize>

// Local
#include "app/Dialogs.h"
#include "app/QtDialogs.h"
#include "app/TFHaslo.h"
#include "app/TFPomoc.h"
#include "app/TFmain.h"
#include "app/TForm2.h"

namespace kadrix {

// The main window comes first, because the password dialog, preview and help window are each built
// with its popup menu, and the password dialog also with its password mirror.
KadrixWindows::KadrixWindows(std::unique_ptr<Dialogs> dialogs) {
  fmain_ = std::make_unique<TFmain>();
  Fmain = fmain_.get();
  FHaslo = new TFHaslo(Fmain->passwordMirror(), Fmain->popupMenu(), Fmain);
  FHaslo->DefaultPasswordText = TFHaslo::loadDefaultPasswordText();
  TFmain* fmain = Fmain;
  // The preview asks the main window for its size each time through this function, so it gets the
  // current size rather than the one at start.
  form2_ = std::make_unique<TForm2>([fmain] { return fmain->previewSize(); }, Fmain->popupMenu());
  Form2 = form2_.get();
  FPomoc = new TFPomoc(Fmain->popupMenu(), Fmain);
  Fmain->attachWindows(FHaslo, Form2, FPomoc);

  dialogs_ = dialogs ? std::move(dialogs)
                     : std::make_unique<QtDialogs>(Fmain, FHaslo, [fmain] { return fmain->endRequested(); });
  Fmain->setDialogs(dialogs_.get());
}

KadrixWindows::~KadrixWindows() {
  // The preview shares the main window's popup menu: it goes first.
  form2_.reset();
  fmain_.reset();
}

}  // namespace kadrix
