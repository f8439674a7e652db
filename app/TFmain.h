// SPDX-License-Identifier: GPL-3.0-or-later
// TFmain: the main window, Fmain. Home of every command.
//
// It owns the package (PackageDocument), the model every view of it reads (PackageModel)
// and the selection (PictureSelection, which the strip shows), lays out
// the controls at their fixed pixel places (private: tests find them by their
// objectName), holds both menus, shows the long
// hint of whatever is under the mouse in lblHint, and refreshes the caption
// and the detail fields (AktualizujAll).
//
// The keyboard: the strip has the focus after every command and every
// closed menu, whatever dialogs came between; Tab runs strip, the four
// read-only detail fields, strip; the menus' keys act whatever has the focus
// (ShortcutRouter); F10 opens the menu bar, the Menu key and Shift+F10 the
// popup menu at the selected picture (MenuKeys). Commands reach the user only through
// the Dialogs interface; everything a command lets escape goes to the one
// error report (ErrorReport::run), so no exception reaches Qt's event loop.
// The package commands see it only as a PackageView.
//
// A damaged picture (one that cannot be read or decoded) never stops the
// package: the strip shows its damaged cell, its details say so, and the
// sentence naming it with the decoder's words comes once per picture per
// opened package, told when the command that met it ends. The preview and
// the export of a damaged picture only say it is damaged.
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
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Local
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "app/CommandMenus.h"
#include "app/Dialogs.h"
#include "app/PackageView.h"
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "store/PackageDocument.h"

class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;

namespace kadrix {

class BevelPanel;
class HintTracker;
class MenuKeys;
class PackageCommands;
class ShortcutRouter;
class TFHaslo;
class TFPomoc;
class TForm2;
class ThumbnailGrid;
class ThumbnailStrip;

class TFmain : public QMainWindow, public PackageView {
 public:
  static constexpr int kClientWidth = 890;
  static constexpr int kClientHeight = 206;
  static constexpr const char* kCaption = "Kadrix wer. 1.0";

  TFmain();
  ~TFmain() override;

  // Hands over the other three windows once they exist (they are created
  // after the main window) and the dialogs the commands ask through.
  void attachWindows(TFHaslo* haslo, TForm2* form2, TFPomoc* pomoc);
  void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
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

  int32_t PreviewWidth = 0;
  int32_t PreviewHeight = 0;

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
  void mnuPokazClick();
  // F2: opens the name field over the selected picture's name cell (the
  // page turned to it first); what it ends with renames the picture
  // (PackageCommands::renamePicture).
  void mnuNazwaClick();
  // The preview's next and previous picture: selects the picture step places
  // from the selected one (past the last comes the first when wrap), showing
  // its page, and previews it. False when there is none or it failed.
  bool previewNeighbour(int step, bool wrap);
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
  bool gridView() const { return gridView_; }
  ThumbnailGrid* grid() const { return Siatka; }
  static constexpr const char* kGridSizeKey = "GridWindowSize";
  static constexpr const char* kGridThumbnailKey = "GridThumbnailSize";
  static constexpr int kGridDefaultWidth = 900;
  static constexpr int kGridDefaultHeight = 640;
  // The one end-of-program flow: true when the program may end now (nothing
  // unsaved, or saved or discarded after the question). With a modal window
  // open, the windows close first and the question comes once the command
  // waiting in one has stopped: false now.
  bool mayEndNow();

  // Gives the keyboard focus back to the strip (unless a modal window is
  // open): after every command, and after a menu closes.
  void focusStrip();
  // The same once every menu has closed.
  void focusStripAfterMenus();
  // The middle of the selected cell on screen: where the keyboard opens the
  // popup menu.
  QPoint selectionPoint() const;
  // Runs a command through the error report.
  void runCommand(const std::function<void()>& command);
  // True once the user asked to end the program.
  bool endRequested() const { return endRequested_; }
  // Places the window near the bottom-right corner of the primary screen.
  void placeNearBottomRight();
  // Where a window whose outer size is frame goes on screen: its right edge
  // 20 pixels left of the screen's, its bottom 60 above; never corrected.
  static QPoint bottomRightPlacement(const QRect& screen, const QSize& frame);
  static constexpr int kRightMargin = 20;
  static constexpr int kBottomMargin = 60;

  // The password dialog's mirror and the popup menu, for the other windows.
  QLabel* passwordMirror() const { return lblHaslo; }
  QMenu* popupMenu() const { return PopupMenu1; }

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
  void buildTopPanel(QWidget* client);
  void buildBottomPanels(QWidget* client);
  void usePopup(QWidget* widget);
  // Places the controls for the desktop's text size (look::textScale) and
  // fixes the window's size to them.
  void layOutForText();
  // Places the panels around the grid for the window's size.
  void layOutGrid();
  void saveGridSize();
  // Every hint the hint line may show, in the stored "|long" form.
  QStringList allHints() const;
  void closeModalWindows();
  bool modalWindowOpen() const;
  // Ends the program without a question.
  void endNow();
  // Asks about unsaved changes once no command is running, then ends or not.
  void askBeforeEndingLater();
  // The strip met picture n damaged: its sentence waits for the end of the
  // command, unless this picture was told since the package was opened.
  void noteDamaged(int32_t n, const std::exception_ptr& error);
  // Tells the pictures noted, all in one message, and refreshes the details.
  void tellDamaged();
  // Draws the strip from picture first; the details are refreshed also when
  // that fails.
  void drawStrip(int32_t first);
  // Puts the recent packages into the "Ostatnio otwierane" menu.
  void fillRecentMenu(QMenu* menu);

  // --- Controls ------------------------------------------------------------
  BevelPanel* Panel2;
  QLabel* StaticText1;
  QLineEdit* edIlosc;
  QLabel* StaticText2;
  QLineEdit* edNazwa;
  QLabel* StaticText4;
  QLineEdit* edRoz;
  QLabel* StaticText5;
  QLineEdit* edRozmiar;
  QLabel* lblHaslo;
  ThumbnailStrip* Panel1;
  ThumbnailGrid* Siatka;
  BevelPanel* pnlLewy;
  QLabel* StaticText3;
  QLabel* lblPakiet;
  BevelPanel* Panel4;
  QLabel* lblHint;
  QMenuBar* MainMenu1;
  QMenu* PopupMenu1;

  QString AppDir;  // the program's folder, with a trailing '/'
  QString PackagePath;
  QString PackageFileName;
  // The package's protection in words, shown after PackagePath in the caption.
  QString protectionShown_;
  PackageDocument document_;
  PackageStore& store_ = document_.store();
  PackageModel model_{document_};
  PictureSelection selection_{model_};
  Dialogs* dialogs_ = nullptr;
  std::function<void()> onClosed_;
  bool endRequested_ = false;
  bool endConfirmed_ = false;  // the user agreed to end: closing asks no more
  int commandDepth_ = 0;       // commands running (nested in modal windows)
  QSize placedFrameSize_;
  bool gridView_ = false;
  int stripTop_ = 0;      // the top panel's height, where the strip begins
  int bottomHeight_ = 0;  // the panels below the strip
  bool sharedObjectsFreed_ = false;
  // Damaged pictures told since the package was opened or made, by their
  // bytes (so a picture keeps its place in this when others move), and the
  // sentences still to tell.
  std::set<std::pair<int64_t, size_t>> damageTold_;
  QStringList damageToTell_;
};

}  // namespace kadrix
