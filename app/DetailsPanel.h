// SPDX-License-Identifier: GPL-3.0-or-later
// DetailsPanel: what the main window's read-only fields say -- the number of
// pictures (edIlosc), the selected picture's name, type and size (edNazwa,
// edRoz, edRozmiar) and the package file (lblPakiet).
//
// In: the package model's rows (NameRole, ExtensionRole, PictureSizeRole,
// DamagedRole) and the selection's current picture, read at each refresh;
// from the owner, what the fields say while no picture is selected
// (setUnselected) and the file's name (setPackageFile). It never sees the
// package itself. The fields are the window's, placed by MainWindowLayout;
// the panel only writes their text.
//
// When: the owner refreshes after its commands and after the views change
// the selection; the panel refreshes itself when the model announces a change
// of its rows, or of the details of the picture it shows (its name, a damaged
// mark). A change of the selection alone shows when the owner says so.
#pragma once

// Qt
#include <QObject>
#include <QSize>
#include <QString>

// Standard
#include <optional>

class QLabel;
class QLineEdit;

namespace kadrix {

class PackageModel;
class PictureSelection;

class DetailsPanel : public QObject {
 public:
  struct Fields {
    QLineEdit* count;
    QLineEdit* name;
    QLineEdit* type;
    QLineEdit* size;
    QLabel* packageFile;
  };
  // What the fields say of a picture that is no row of the model.
  struct Unselected {
    QString name;
    QString extension;
    QSize size;
  };

  DetailsPanel(const PackageModel& model, const PictureSelection& selection, Fields fields,
               QObject* parent = nullptr);

  // Before a picture is selected, an open package shows what a new picture
  // starts from; nothing (the fields say "brak") while no package is open.
  void setUnselected(std::optional<Unselected> details) { unselected_ = std::move(details); }
  // The package file's name, shown from the next refresh on.
  void setPackageFile(const QString& name) { packageFile_ = name; }

  void refresh();
  // "brak" for the picture until the next refresh (a package just made).
  void showNoPicture();
  // Also "brak" for the file (no package at all).
  void showNoPackage();

  // The size the fields last gave for the selected picture, turned upright
  // (0 x 0 when none): the size the preview opens at.
  QSize shownSize() const { return shownSize_; }

 private:
  const PackageModel& model_;
  const PictureSelection& selection_;
  Fields fields_;
  std::optional<Unselected> unselected_;
  QString packageFile_;
  QSize shownSize_{0, 0};
};

}  // namespace kadrix
