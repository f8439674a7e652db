// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TFmain.h"

// Qt
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QWindow>

// System
#include <sys/stat.h>

// Local
#include "app/CommandRunner.h"
#include "app/DetailsPanel.h"
#include "app/Hint.h"
#include "app/HintTracker.h"
#include "app/MenuKeys.h"
#include "app/NameEditor.h"
#include "app/PackageCommands.h"
#include "app/PreviewController.h"
#include "app/ProgramEnd.h"
#include "app/SessionLock.h"
#include "app/ShortcutRouter.h"
#include "app/TFHaslo.h"
#include "app/TFPomoc.h"
#include "app/TForm2.h"
#include "display/Thumbnails.h"
#include "display/widgets/AccessibleWidgets.h"
#include "display/widgets/BevelPanel.h"
#include "display/widgets/Look.h"
#include "display/widgets/ThumbnailGrid.h"
#include "display/widgets/ThumbnailStrip.h"
#include "display/widgets/ViewHooks.h"
#include "platform/LocalPath.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

// Each call opens a fresh handle on the native per-user store named for the program, so values
// written through one handle are read back by later ones.
QSettings userSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                   QStringLiteral("Kadrix"));
}

// The regular local files among the dropped URLs, in the order dropped.
QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  // Null mime data, or data without URLs, gives an empty list. dragEnterEvent reads that as a
  // refusal, and dropEvent ignores the drop.
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    // The URL's path carries the file name's bytes, percent-encoded: taken
    // as bytes, a name that is not valid UTF-8 still names its file.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    struct stat st {};
    // stat() follows symbolic links, so a link to a regular file is accepted. Directories, devices
    // and paths that stat() cannot reach are skipped silently.
    if (::stat(bytes.constData(), &st) == 0 && S_ISREG(st.st_mode)) files << qpath(bytes.toStdString());
  }
  return files;
}

// What the details say before a picture is selected: what a new picture's
// record starts from, seen upright.
DetailsPanel::Unselected templateDetails(const PackageStore& store) {
  const TImageRecord& record = store.templateRecord();
  return {record.nameText(), QString::fromLatin1(KindExtension(record.Kind)),
          uprightPictureSize(store, record)};
}

}  // namespace

// CustomizeWindowHint drops the default decorations, so only the listed ones appear: a title, a
// system menu and a close button, with no minimise or maximise button.
TFmain::TFmain()
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Fmain"));
  installAccessibleWidgets();
  setWindowTitle(QString::fromLatin1(kCaption));
  setFont(look::windowFont(look::scaled(look::kLayoutTextPixels), true));

  // The order of construction matters. The layout needs the menus, the details need the layout's
  // fields, and the runner, preview and end objects each take the runner or the objects built
  // before them.
  menus = std::make_unique<CommandMenus>(this);
  layout_ = std::make_unique<MainWindowLayout>(*this, *menus, model_, selection_);
  Panel1 = layout_->strip();
  Siatka = layout_->grid();
  details_ = std::make_unique<DetailsPanel>(model_, selection_, layout_->detailFields());
  runner_ = std::make_unique<CommandRunner>(
      *this, store_,
      CommandRunner::Hooks{
          [this]() -> QWidget* { return gridView() ? static_cast<QWidget*>(Siatka) : Panel1; },
          [this] { return end_ && end_->requested(); }, [this] { AktualizujAll(); },
          // A change no undo command recorded leaves nothing to undo.
          [this] { document_.forgetUnrecordedChanges(); }});
  preview_ = std::make_unique<PreviewController>(
      store_, model_, selection_, *runner_,
      PreviewController::Hooks{[this](int32_t n) { Panel1->selectPicture(n); }, [this] { AktualizujAll(); },
                               [this]() -> Dialogs& { return dialogs(); }});
  end_ = std::make_unique<ProgramEnd>(
      *this, *runner_,
      ProgramEnd::Hooks{[this] { return document_.isModified(); },
                        [this] { return packageCommands->maySetPackageAside(); }});

  // Both views get identical callbacks, so switching between the strip and the grid does not
  // change what their guard, selection, popup, Enter, Delete or damage events do.
  for (ViewHooks* view : {static_cast<ViewHooks*>(Panel1), static_cast<ViewHooks*>(Siatka)}) {
    view->setGuard([this](const std::function<void()>& action) { runCommand(action); });
    view->setOnSelectionChanged([this] { AktualizujAll(); });
    view->setOnPopup([this](QPoint global) { menus->PopupMenu1->popup(global); });
    // Enter and Delete on either view run the menu items, as their shortcuts do.
    view->setOnPreview([this] { menus->action(QStringLiteral("mnuPokaz"))->trigger(); });
    view->setOnDelete([this] { menus->action(QStringLiteral("mnuUsun"))->trigger(); });
    view->setOnDamaged(
        [this](int32_t n, const std::exception_ptr& error) { runner_->noteDamaged(n, error); });
  }
  // Pictures dragged within the grid move where they are dropped.
  Siatka->setOnMove([this](const std::vector<int32_t>& pictures, int32_t before) {
    runCommand([&] { packageCommands->movePictures(pictures, before); });
  });
  // The grid's thumbnail size comes from the settings, or CellWidth if none was saved. The handler
  // below writes each new size back at once.
  Siatka->setThumbnailSize(userSettings().value(QString::fromLatin1(kGridThumbnailKey), CellWidth).toInt());
  Siatka->setOnSizeChanged(
      [](int size) { userSettings().setValue(QString::fromLatin1(kGridThumbnailKey), size); });
  setAcceptDrops(true);

  packageCommands = std::make_unique<PackageCommands>(*this);
  // A protected package is closed when the session locks.
  new SessionLock([this] { runCommand([this] { packageCommands->sessionLocked(); }); }, this);
  connectMenus();

  layout_->layOutForText();
  // FormCreate runs last because its app-wide event filters and placement use the menus, the
  // layout and the strip built above.
  FormCreate();
}

TFmain::~TFmain() {
  // The strip and the grid are views of the model and the selection: they
  // go before them.
  delete Panel1;
  // Deleting a QObject child removes it from its parent's child list, so Qt's own teardown does
  // not delete these two a second time.
  delete Siatka;
}

void TFmain::connectMenus() {
  // Every menu command is wrapped in runCommand, so each item passes through the runner rather
  // than running directly.
  menus->connect(CommandMenus::Command::Pokaz, [this] { runCommand([this] { mnuPokazClick(); }); });
  menus->connect(CommandMenus::Command::Siatka, [this] {
    // The check state is read when the command runs. For a checkable item, Qt has already toggled
    // it before triggered is emitted.
    runCommand([this] { setGridView(menus->action(QStringLiteral("mnuSiatka"))->isChecked()); });
  });
  menus->connect(CommandMenus::Command::Nazwa, [this] { runCommand([this] { mnuNazwaClick(); }); });
  menus->connect(CommandMenus::Command::Pomoc, [this] { runCommand([this] { mnuPomocClick(); }); });
  menus->connect(CommandMenus::Command::Koniec, [this] { runCommand([this] { mnuKoniecClick(); }); });
  using Command = CommandMenus::Command;
  // Each command maps to a PackageCommands member-function pointer. The pointer is called through
  // packageCommands at trigger time, on whatever object packageCommands then holds.
  const std::pair<Command, void (PackageCommands::*)()> packageHandlers[] = {
      {Command::Nowy, &PackageCommands::mnuNowyClick},
      {Command::Open, &PackageCommands::mnuOpenClick},
      {Command::ZapisJawny, &PackageCommands::mnuZapisJawnyClick},
      {Command::ZapisTajny, &PackageCommands::mnuZapisTajnyClick},
      {Command::ZapisSilny, &PackageCommands::mnuZapisSilnyClick},
      {Command::Dodaj, &PackageCommands::mnuDodajClick},
      {Command::Wstaw, &PackageCommands::mnuWstawClick},
      {Command::Usun, &PackageCommands::mnuUsunClick},
      {Command::Zapisz, &PackageCommands::mnuZapiszClick},
      {Command::EksportZaznaczone, &PackageCommands::mnuEksportZaznaczoneClick},
      {Command::EksportWszystkie, &PackageCommands::mnuEksportWszystkieClick},
      {Command::WLewo, &PackageCommands::mnuWLewoClick},
      {Command::WPrawo, &PackageCommands::mnuWPrawoClick},
      {Command::Sortuj, &PackageCommands::mnuSortujClick},
      {Command::ObrocPrawo, &PackageCommands::mnuObrocPrawoClick},
      {Command::ObrocLewo, &PackageCommands::mnuObrocLewoClick},
      {Command::Cofnij, &PackageCommands::mnuCofnijClick},
      {Command::Ponow, &PackageCommands::mnuPonowClick},
      {Command::Kopiuj, &PackageCommands::mnuKopiujClick},
      {Command::Wklej, &PackageCommands::mnuWklejClick},
  };
  for (const auto& [command, handler] : packageHandlers) {
    menus->connect(command,
                   [this, handler] { runCommand([this, handler] { (packageCommands.get()->*handler)(); }); });
  }
  // "Cofnij" and "Ponów" only while there is something to take back or do
  // again, and they name it: "Cofnij: usunięcie obrazu".
  QUndoStack& undo = document_.undoStack();
  struct UndoItem {
    const char* name;
    void (QUndoStack::*can)(bool);
    void (QUndoStack::*text)(const QString&);
  };
  for (const UndoItem& u :
       {UndoItem{"mnuCofnij", &QUndoStack::canUndoChanged, &QUndoStack::undoTextChanged},
        UndoItem{"mnuPonow", &QUndoStack::canRedoChanged, &QUndoStack::redoTextChanged}}) {
    QAction* item = menus->action(QString::fromLatin1(u.name));
    // QUndoStack emits canUndoChanged and canRedoChanged only when the state changes, so the
    // starting state for an empty stack is set here by hand.
    item->setEnabled(false);
    connect(&undo, u.can, item, &QAction::setEnabled);
    // plain is captured once at connect time, so each change of step text rebuilds the item's text
    // from the bare label rather than adding to the previous text. An empty step restores the bare
    // label.
    connect(&undo, u.text, item, [item, plain = item->text()](const QString& step) {
      item->setText(step.isEmpty() ? plain : plain + QStringLiteral(": ") + step);
    });
  }
  QMenuBar* bar = menus->MainMenu1;
  QMenu* popup = menus->PopupMenu1;
  // "Ostatnio otwierane" lists the packages as it opens.
  if (auto* recent = bar->findChild<QMenu*>(QStringLiteral("mnuOstatnieMenu"))) {
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
  }
  connect(bar, &QMenuBar::hovered, this, [this](QAction* a) { hintTracker->menuItemHovered(a); });
  // findChildren searches recursively, so submenus at every depth get the hover handler.
  for (QMenu* menu : bar->findChildren<QMenu*>()) {
    connect(menu, &QMenu::hovered, this, [this](QAction* a) { hintTracker->menuItemHovered(a); });
  }
  connect(popup, &QMenu::hovered, this, [this](QAction* a) { hintTracker->menuItemHovered(a); });
  // A closed menu leaves no hint behind, and the keys go to the strip again.
  QList<QMenu*> menuList = bar->findChildren<QMenu*>();
  // The popup menu is not a child of the menu bar, so it is added to the list by hand.
  menuList << popup;
  for (QMenu* menu : menuList) {
    connect(menu, &QMenu::aboutToHide, this, [this] {
      hintTracker->menuClosed();
      // The zero-delay timer moves the focus after the menu has finished hiding, not from inside
      // its aboutToHide signal.
      QTimer::singleShot(0, this, [this] { runner_->focusViewAfterMenus(); });
    });
  }
}

void TFmain::setGridView(bool on) {
  // Returning early when the view already matches keeps a repeated request from resaving the grid
  // size or moving the focus.
  if (on == gridView()) return;
  // Sets the check mark to match for callers other than the menu item itself.
  if (QAction* item = menus->action(QStringLiteral("mnuSiatka"))) item->setChecked(on);
  if (on) {
    // The grid window takes its saved size, or kGridDefaultWidth × kGridDefaultHeight when none
    // was saved.
    layout_->showGrid(
        userSettings()
            .value(QString::fromLatin1(kGridSizeKey), QSize(kGridDefaultWidth, kGridDefaultHeight))
            .toSize());
    Siatka->setFocus(Qt::OtherFocusReason);
    const QModelIndex current = model_.rowOf(selection_.current());
    // Only a valid row is scrolled to, so with no current picture the grid stays where it is.
    if (current.isValid()) Siatka->scrollTo(current, QAbstractItemView::PositionAtCenter);
    return;
  }
  // The size is saved before the switch, because saveGridSize writes only while the grid is shown.
  saveGridSize();
  layout_->showStrip();
  // The strip shows the page of the picture the grid had selected.
  const int32_t current = selection_.current();
  // Only a current number within 1..count is selected in the strip. 0, meaning nothing current,
  // leaves the strip's page unchanged.
  if (current >= 1 && current <= store_.count()) Panel1->selectPicture(current);
  Panel1->setFocus(Qt::OtherFocusReason);
}

bool TFmain::gridView() const { return layout_->gridShown(); }

ThumbnailGrid* TFmain::grid() const { return Siatka; }

void TFmain::saveGridSize() {
  // Sizes taken while the strip is shown never overwrite the stored grid size.
  if (gridView()) userSettings().setValue(QString::fromLatin1(kGridSizeKey), size());
}

void TFmain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  layout_->windowResized();
}

void TFmain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The frame's size is known only once the window system has framed and
  // exposed the window; then the window is placed again if it differs.
  if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
}

bool TFmain::eventFilter(QObject* watched, QEvent* event) {
  // The base result is returned, so the Expose event still reaches the window.
  if (watched == windowHandle() && event->type() == QEvent::Expose) layout_->windowExposed();
  return QMainWindow::eventFilter(watched, event);
}

void TFmain::ShowLongHint(const QString& hint) { layout_->showHint(hint); }

void TFmain::focusStrip() { runner_->focusView(); }

QPoint TFmain::selectionPoint() const { return layout_->selectionPoint(selection_.current()); }

void TFmain::runCommand(const std::function<void()>& command) { runner_->run(command); }

void TFmain::setDialogs(Dialogs* dialogs) {
  dialogs_ = dialogs;
  // Both this window and the runner keep the same pointer, so both must be told of each change.
  runner_->setDialogs(dialogs);
}

QLabel* TFmain::passwordMirror() const { return layout_->passwordMirror(); }

QSize TFmain::previewSize() const { return details_->shownSize(); }

void TFmain::AfficherLesImages(int32_t First) { Panel1->AfficherLesImages(First); }

BevelPanel* TFmain::Pnom(uint8_t i) const { return Panel1->Pnom(i); }

QLabel* TFmain::Lbnum(uint8_t i) const { return Panel1->Lbnum(i); }

void TFmain::AktualizujAll() {
  // The template details are shown only while a package exists, and std::nullopt clears them when
  // there is none.
  details_->setUnselected(store_.hasPackage() ? std::optional(templateDetails(store_)) : std::nullopt);
  model_.sync();
  // Qt's placeholder marks unsaved changes in the caption.
  if (!store_.hasPackage()) {
    setWindowTitle(QString::fromLatin1(kCaption));
  } else {
    // Qt replaces "[*]" with its modified mark only while windowModified is true. For example, a
    // path P with protection words W gives "P — W[*]".
    setWindowTitle(
        (protectionShown_.isEmpty() ? PackagePath : PackagePath + QStringLiteral(" — ") + protectionShown_) +
        QStringLiteral("[*]"));
  }
  setWindowModified(document_.isModified());
  details_->refresh();
}

void TFmain::showEmptyPackage() {
  runner_->forgetToldDamage();
  Panel1->showBlankCell();
  Panel1->clearCaptions();
  Panel1->moveFrameToCell(0);
  AktualizujAll();
  details_->showNoPicture();
}

void TFmain::refreshStrip(int32_t first) {
  drawStrip(first);
  if (store_.count() == 0) Panel1->showBlankCell();
  Panel1->moveFrameToCell(0);
  AktualizujAll();
}

void TFmain::showPicture(int32_t index) {
  const int32_t count = store_.count();
  if (count == 0) {
    refreshStrip(1);
    return;
  }
  // count is at least 1 here, after the early return, so 1..count is a valid range for std::clamp.
  index = std::clamp(index, 1, count);
  // The page on screen stays when it shows the picture (and is whole);
  // otherwise the picture becomes the last cell of a page going forward, the
  // first of one going back.
  const int32_t shown = FirstShown();
  const int32_t cells = ThumbnailStrip::kCells;
  int32_t first = shown;
  // shown > count covers a page start left past the end once pictures were removed.
  if (shown < 1 || index < shown || index >= shown + cells || shown > count) {
    first = index >= shown ? index - cells + 1 : index;
    first = std::max(1, std::min(first, count - cells + 1));
  }
  drawStrip(first);
  selection_.setCurrent(index);
  Panel1->moveFrameToCell(index - first);
  AktualizujAll();
}

void TFmain::selectPictures(const std::vector<int32_t>& numbers, int32_t current) {
  showPicture(current);
  // showPicture has clamped the index, so the clamped current number is passed on rather than the
  // raw argument.
  selection_.select(numbers, selection_.current());
  AktualizujAll();
}

void TFmain::fillRecentMenu(QMenu* menu) {
  // The list is rebuilt at each opening. With no recent packages, it holds one disabled item.
  menu->clear();
  const QStringList recent = PackageCommands::recentPackages();
  if (recent.isEmpty()) {
    menu->addAction(QString::fromUtf8(Messages::kNoRecentPackages))->setEnabled(false);
    return;
  }
  for (int i = 0; i < recent.size(); ++i) {
    const QString path = recent[i];
    QString shown = QDir::toNativeSeparators(path);
    // For example, "R&D" becomes "R&&D" and is drawn as "R&D", with no accelerator taken from the
    // name.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no accelerator from the name
    QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
    item->setObjectName(QStringLiteral("mnuOstatni%1").arg(i + 1));
    Hint::set(item, QLatin1Char('|') + QString::fromUtf8(Messages::kRecentPackageHint).arg(shown));
    connect(item, &QAction::triggered, this,
            [this, path] { runCommand([this, path] { packageCommands->openRecent(path); }); });
  }
}

void TFmain::drawStrip(int32_t first) {
  try {
    AfficherLesImages(first);
  } catch (...) {
    // Memory ran short on the way: the caption, count and details still
    // show the package the strip began to show.
    AktualizujAll();
    // The exception is rethrown after the refresh so that the caller still sees the failure.
    throw;
  }
}

void TFmain::showOpenedPackage() {
  // Another package: its damaged pictures are told afresh.
  runner_->forgetToldDamage();
  Panel1->showBlankCell();
  drawStrip(1);
  Panel1->moveFrameToCell(0);
  AktualizujAll();
}

void TFmain::mnuPokazClick() { preview_->show(); }

void TFmain::mnuNazwaClick() {
  const int32_t index = selection_.current();
  const TImageRecord* record = store_.picture(index);
  if (record == nullptr) return;
  // A picture off the current page is shown first, so the cell offset below falls within the page.
  if (index < FirstShown() || index >= FirstShown() + ThumbnailStrip::kCells) showPicture(index);
  const QWidget* cell = Pnom(static_cast<uint8_t>(index - FirstShown()));
  auto* editor = new NameEditor(
      record->nameText(),
      [this, index](bool accepted, const QString& text) {
        // A cancelled edit only returns the focus to the strip. No command runs.
        if (!accepted) return focusStrip();
        runCommand([this, index, text] { packageCommands->renamePicture(index, text); });
      },
      Panel1);
  editor->setGeometry(cell->geometry());
  editor->show();
  // After the command ends (it gives the strip the focus).
  QTimer::singleShot(0, editor, [editor] { editor->setFocus(Qt::OtherFocusReason); });
}

void TFmain::mnuPomocClick() {
  // F1 inside the help window itself finds it already open.
  if (FPomoc != nullptr && !FPomoc->isVisible()) FPomoc->exec();
}

void TFmain::mnuKoniecClick() { end_->endIfAllowed(); }

bool TFmain::mayEndNow() { return end_->mayEndNow(); }

bool TFmain::endRequested() const { return end_->requested(); }

void TFmain::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted only if it carries at least one regular local file, so other drags show
  // the refusal cursor.
  if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFmain::dropEvent(QDropEvent* event) {
  const QStringList files = droppedFiles(event->mimeData());
  // A drop while any modal dialog is open is left unaccepted and does nothing.
  if (files.isEmpty() || QApplication::activeModalWidget() != nullptr) return;
  event->acceptProposedAction();
  // The command may ask questions; the program that dragged the files is
  // not kept waiting for the answers.
  QMetaObject::invokeMethod(
      this, [this, files] { runCommand([this, files] { packageCommands->dropFiles(files); }); },
      Qt::QueuedConnection);
}

void TFmain::closeEvent(QCloseEvent* event) {
  // Closed by its button or the window manager: the same question as
  // "Koniec pracy".
  if (!end_->mayEndNow()) {
    // Ignoring the event keeps the window open when the end is refused.
    event->ignore();
    return;
  }
  end_->closing();
  // The grid size is saved while the grid is still shown, because saveGridSize writes only then.
  saveGridSize();
  FormClose();
  preview_->hide();
  event->accept();
  // onClosed_ runs only after the event has been accepted, so it never runs for a refused close.
  if (onClosed_) onClosed_();
}

void TFmain::attachWindows(TFHaslo* haslo, TForm2* form2, TFPomoc* pomoc) {
  FHaslo = haslo;
  Form2 = form2;
  FPomoc = pomoc;
  // Their hints show on this window's hint line too.
  layout_->setHintWindows({haslo, pomoc});
  if (look::textScale() > 1.0) {
    layout_->layOutForText();
    layout_->placeNearBottomRight();
  }
  for (QWidget* w :
       {static_cast<QWidget*>(haslo), static_cast<QWidget*>(form2), static_cast<QWidget*>(pomoc)}) {
    // A null window is skipped, so any of the three may be absent.
    if (w) shortcutRouter->addWindow(w);
  }
  preview_->attach(form2);
}

int32_t TFmain::FirstShown() const { return Panel1->firstShown(); }

void TFmain::setFirstShown(int32_t first) { Panel1->setFirstShown(first); }

int32_t TFmain::CurrentIndex() const { return selection_.current(); }

void TFmain::setCurrentIndex(int32_t index) { selection_.setCurrent(index); }

void TFmain::setPackagePath(const QString& path) {
  PackagePath = path;
  PackageFileName = fileNamePart(path);
  details_->setPackageFile(PackageFileName);
}

// With no password dialog attached, the typed password is an empty string.
QString TFmain::typedPassword() const { return FHaslo != nullptr ? FHaslo->password() : QString(); }

void TFmain::forgetTypedPassword() {
  if (FHaslo != nullptr) FHaslo->forget();
}

void TFmain::showNoPackage() {
  showEmptyPackage();
  setWindowTitle(QString::fromLatin1(kCaption));
  details_->showNoPackage();
}

void TFmain::showNotice(const QString& text) { layout_->showNotice(text); }

void TFmain::setProtectionShown(const QString& words) {
  protectionShown_ = words;
  AktualizujAll();
}

void TFmain::closePreview() { preview_->close(); }

void TFmain::wipePictures() {
  // The views first, so that the cache's bitmaps are then held by the cache
  // alone and are overwritten there.
  preview_->wipe();
  Panel1->wipePictures();
  model_.thumbnails().cache().wipe();
}

void TFmain::FormCreate() {
  // The trailing slash lets file names be appended to AppDir directly.
  AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  Panel1->CreateSharedObjects();
  // 0 means no current picture, which setGridView and showPicture treat as outside 1..count.
  selection_.setCurrent(0);

  hintTracker = new HintTracker(this);
  hintTracker->setHandler([this](const QString& hint) { ShowLongHint(hint); });
  // Qt calls the filter installed last first, so menuKeys sees each event before shortcutRouter,
  // which sees it before hintTracker.
  qApp->installEventFilter(hintTracker);
  shortcutRouter = new ShortcutRouter(this, menus->MainMenu1, menus->PopupMenu1, this);
  qApp->installEventFilter(shortcutRouter);
  menuKeys = new MenuKeys(
      this, menus->MainMenu1, menus->PopupMenu1, [this] { return selectionPoint(); }, this);
  qApp->installEventFilter(menuKeys);

  layout_->placeNearBottomRight();
}

void TFmain::FormClose() {
  // The flag makes a second call, for example from a repeated close, return without freeing the
  // shared objects again.
  if (sharedObjectsFreed_) return;
  sharedObjectsFreed_ = true;
  Panel1->FreeSharedObjects();
}

}  // namespace kadrix
