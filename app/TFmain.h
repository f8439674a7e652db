// SPDX-License-Identifier: GPL-3.0-or-later
// TFmain: the main window, Fmain. Home of every command, and the one
// PackageView the package commands see.
//
// It owns the package (PackageDocument), the model every view of it reads (PackageModel),
// the selection (PictureSelection) and the commands (PackageCommands), and
// wires them to its parts: where the controls stand (MainWindowLayout), what
// the detail fields say (DetailsPanel), how a command runs and what follows
// it (CommandRunner), the preview window (PreviewController) and the end of
// the program (ProgramEnd). It keeps the caption (AktualizujAll), the strip's
// pages for the commands, the grid view's switch, the hint line's hints and
// dropped files.
//
// The keyboard: the strip has the focus after every command and every
// closed menu, whatever dialogs came between; Tab runs strip, the four
// read-only detail fields, strip; the menus' keys act whatever has the focus
// (ShortcutRouter); F10 opens the menu bar, the Menu key and Shift+F10 the
// popup menu at the selected picture (MenuKeys). Commands reach the user only
// through the Dialogs interface.
//
// Closing the window frees the strip's shared objects and ends the program;
// with unsaved changes it first asks whether to save them (cancel keeps the
// program running), as "Koniec pracy" does. Ending while a command waits in
// a modal window closes that window and cancels the command (Dialogs raise
// ECommandCancelled once endRequested() is true); the question about unsaved
// changes comes once that command has stopped.
#pragma once

// Qt
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>

// Standard
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Local
#include "app/CommandMenus.h"
#include "app/Dialogs.h"
#include "app/MainWindowLayout.h"
#include "app/PackageView.h"
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "store/PackageDocument.h"

class QLabel;
class QMenu;

namespace kadrix {

class BevelPanel;
class CommandRunner;
class DetailsPanel;
class HintTracker;
class MenuKeys;
class PackageCommands;
class PreviewController;
class ProgramEnd;
class ShortcutRouter;
class TFHaslo;
class TFPomoc;
class TForm2;
class ThumbnailGrid;
class ThumbnailStrip;

class TFmain : public QMainWindow, public PackageView {
 public:
  static constexpr int kClientWidth = MainWindowLayout::kClientWidth;
  static constexpr int kClientHeight = MainWindowLayout::kClientHeight;
  static constexpr const char* kCaption = "Kadrix wer. 1.0";

  TFmain();
  ~TFmain() override;

  // Hands over the other three windows once they exist (they are created
  // after the main window) and the dialogs the commands ask through.
  void attachWindows(TFHaslo* haslo, TForm2* form2, TFPomoc* pomoc);
  void setDialogs(Dialogs* dialogs);
  Dialogs& dialogs() const override { return *dialogs_; }
  // Called once the window has closed (the start-up ends the program there).
  void setOnClosed(std::function<void()> handler) { onClosed_ = std::move(handler); }

  // --- Package state and selection -------------------------------------
  PackageStore& store() { return store_; }
  PackageDocument& document() override { return document_; }
  PackageModel& model() { return model_; }
  PictureSelection& selection() { return selection_; }
  int32_t FirstShown() const override;
  void setFirstShown(int32_t first) override;
  int32_t CurrentIndex() const override;
  void setCurrentIndex(int32_t index) override;

  QString appDir() const override { return AppDir; }
  QString packagePath() const override { return PackagePath; }
  void setPackagePath(const QString& path) override;
  QString packageFileName() const { return PackageFileName; }
  // The password dialog's text: TFHaslo owns it, lblHaslo mirrors it.
  QString typedPassword() const override;
  void forgetTypedPassword() override;
  void setProtectionShown(const QString& words) override;
  void showNoPackage() override;
  void showNotice(const QString& text) override;
  bool pictureDamaged(int32_t index) const override { return model_.damaged(index); }

  // The size the preview opens at: the selected picture's, upright, as the
  // details last gave it (0 x 0 when none).
  QSize previewSize() const;

  // --- Refresh -----------------------------------------------------------
  void AfficherLesImages(int32_t First);
  void AktualizujAll();
  BevelPanel* Pnom(uint8_t i) const;
  QLabel* Lbnum(uint8_t i) const;
  void showEmptyPackage() override;
  void showOpenedPackage() override;
  void refreshStrip(int32_t first) override;
  void showPicture(int32_t index) override;
  std::vector<int32_t> selectedPictures() const override { return selection_.selected(); }
  void selectPictures(const std::vector<int32_t>& numbers, int32_t current) override;
  void refreshDetails() override { AktualizujAll(); }
  void closePreview() override;
  void wipePictures() override;

  // --- Handlers of this window ------------------------------------------
  void FormCreate();
  void FormClose();
  void ShowLongHint(const QString& hint);
  // "Pokaż": the selected picture in the preview (PreviewController::show).
  void mnuPokazClick();
  // F2: opens the name field over the selected picture's name cell (the
  // page turned to it first); what it ends with renames the picture
  // (PackageCommands::renamePicture).
  void mnuNazwaClick();
  void mnuPomocClick();
  void mnuKoniecClick();

  // --- The grid -------------------------------------------------------------
  // "Widok siatki" (Ctrl+G): the window shows the grid of every thumbnail
  // instead of the strip, resizable, at the window size and thumbnail size
  // kept in the settings (kGridSizeKey, kGridThumbnailKey); back to the strip,
  // the window is the strip's again, placed as at the start, with the page of
  // the selected picture. The selection, Enter, Delete, the commands and the
  // details work alike in both. The program always starts with the strip.
  void setGridView(bool on);
  bool gridView() const;
  ThumbnailGrid* grid() const;
  static constexpr const char* kGridSizeKey = "GridWindowSize";
  static constexpr const char* kGridThumbnailKey = "GridThumbnailSize";
  static constexpr int kGridDefaultWidth = 900;
  static constexpr int kGridDefaultHeight = 640;
  // The one end-of-program flow (ProgramEnd::mayEndNow): true when the
  // program may end now.
  bool mayEndNow();

  // Gives the keyboard focus back to the strip (or the grid) unless a modal
  // window is open: after every command, and after a menu closes.
  void focusStrip();
  // The middle of the selected cell on screen: where the keyboard opens the
  // popup menu.
  QPoint selectionPoint() const;
  // Runs a command through the error report (CommandRunner::run).
  void runCommand(const std::function<void()>& command);
  // True once the user asked to end the program (ProgramEnd::requested).
  bool endRequested() const;

  // The password dialog's mirror and the popup menu, for the other windows.
  QLabel* passwordMirror() const;
  QMenu* popupMenu() const { return menus->PopupMenu1; }

  std::unique_ptr<CommandMenus> menus;
  // The commands of "Pakiet" and "Obraz" (but the preview).
  std::unique_ptr<PackageCommands> packageCommands;

  TFHaslo* FHaslo = nullptr;
  TForm2* Form2 = nullptr;
  TFPomoc* FPomoc = nullptr;
  HintTracker* hintTracker = nullptr;
  ShortcutRouter* shortcutRouter = nullptr;
  MenuKeys* menuKeys = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Local files dropped on the window: a package is opened, pictures added
  // (PackageCommands::dropFiles), once the drop itself has ended.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Connects the menus' items to their commands, and the menus to the hint
  // line and the focus.
  void connectMenus();
  void saveGridSize();
  // Draws the strip from picture first; the details are refreshed also when
  // that fails.
  void drawStrip(int32_t first);
  // Puts the recent packages into the "Ostatnio otwierane" menu.
  void fillRecentMenu(QMenu* menu);

  QString AppDir;  // the program's folder, with a trailing '/'
  QString PackagePath;
  QString PackageFileName;
  // The package's protection in words, shown after PackagePath in the caption.
  QString protectionShown_;
  PackageDocument document_;
  PackageStore& store_ = document_.store();
  PackageModel model_{document_};
  PictureSelection selection_{model_};
  // The parts, after what they show: they go first.
  std::unique_ptr<MainWindowLayout> layout_;
  std::unique_ptr<DetailsPanel> details_;
  std::unique_ptr<CommandRunner> runner_;
  std::unique_ptr<PreviewController> preview_;
  std::unique_ptr<ProgramEnd> end_;
  ThumbnailStrip* Panel1;
  ThumbnailGrid* Siatka;
  Dialogs* dialogs_ = nullptr;
  std::function<void()> onClosed_;
  bool sharedObjectsFreed_ = false;
};

}  // namespace kadrix
