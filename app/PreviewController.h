// SPDX-License-Identifier: GPL-3.0-or-later
// PreviewController: what the main window does with the preview window
// (TForm2): show the selected picture in it, browse the package from it,
// close it, and let go of its picture.
//
// show() ("Pokaż", Enter, a double click) loads the selected picture upright
// at full size and hands it to the preview, titled with its name, which is
// then shown, raised and activated. A picture known to be damaged is not
// loaded: the user is told so (Messages::kDamagedNoPreview); one found
// damaged while loading (EJpegError, EReadError) is marked damaged in the
// model, the details refreshed, and the user told the same. Other errors
// (memory) are raised to the command that showed it.
//
// The preview's next and previous picture (browse) move the selection
// through the owner's select step, as the strip's keys do, then show it --
// as a command of its own.
//
// The preview opens at the size the details last gave for the selected
// picture (TFmain::previewSize, the size source TForm2 is made with), and
// snaps back to it when activated unless the user zoomed (TForm2).
//
// It reads the package's records to load them; it owns no window.
#pragma once

// Standard
#include <cstdint>
#include <functional>

namespace kadrix {

class CommandRunner;
class Dialogs;
class PackageModel;
class PackageStore;
class PictureSelection;
class TForm2;

class PreviewController {
 public:
  struct Hooks {
    // Selects picture n in the views, showing its page, and refreshes the
    // details.
    std::function<void(int32_t n)> select;
    // The details refreshed (a picture found damaged).
    std::function<void()> refresh;
    // Where the user is told.
    std::function<Dialogs&()> dialogs;
  };

  PreviewController(PackageStore& store, PackageModel& model, PictureSelection& selection,
                    CommandRunner& runner, Hooks hooks);

  // The preview window, once it exists; it browses through this.
  void attach(TForm2* form);

  // Previews the selected picture (see above); nothing without a picture.
  void show();
  // Selects the picture step places from the selected one (past the last
  // comes the first when wrap) and previews it. False when there is none or
  // it failed.
  bool browse(int step, bool wrap);
  // Closes the preview when it is open.
  void close();
  // Lets go of the preview's picture and overwrites it.
  void wipe();
  // Hides it at once (the program is ending).
  void hide();

 private:
  PackageStore& store_;
  PackageModel& model_;
  PictureSelection& selection_;
  CommandRunner& runner_;
  Hooks hooks_;
  TForm2* form_ = nullptr;
};

}  // namespace kadrix
