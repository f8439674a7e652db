// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DetailsPanel.h"

// Qt
#include <QLabel>
#include <QLineEdit>

// Local
#include "display/PackageModel.h"
#include "display/PictureSelection.h"
#include "platform/Messages.h"

namespace kadrix {

namespace {

// The roles the fields show; a change of another (a thumbnail) leaves them.
bool showsDetails(const QList<int>& roles) {
  // A dataChanged signal with no roles means any role may have changed, so the fields are
  // refreshed.
  if (roles.isEmpty()) return true;
  // Thumbnail changes carry none of these roles, so they leave the fields alone.
  for (const int role : {int(Qt::DisplayRole), int(PackageModel::NameRole), int(PackageModel::KindRole),
                         int(PackageModel::ExtensionRole), int(PackageModel::PictureSizeRole),
                         int(PackageModel::DamagedRole)}) {
    if (roles.contains(role)) return true;
  }
  return false;
}

}  // namespace

DetailsPanel::DetailsPanel(const PackageModel& model, const PictureSelection& selection, Fields fields,
                           QObject* parent)
    : QObject(parent), model_(model), selection_(selection), fields_(fields) {
  // Any change to the rows can move or remove the selected picture, so each of these signals
  // triggers a full refresh.
  const auto rowsChanged = [this] { refresh(); };
  connect(&model_, &QAbstractItemModel::modelReset, this, rowsChanged);
  connect(&model_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
  connect(&model_, &QAbstractItemModel::rowsMoved, this, rowsChanged);
  connect(&model_, &QAbstractItemModel::layoutChanged, this, rowsChanged);
  connect(&model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            // With no row for the selection, row() is -1. That is below every from.row(), so
            // nothing is refreshed. When the selection is row 3, a change to rows 0–2 is also
            // skipped.
            const int row = model_.rowOf(selection_.current()).row();
            if (row >= from.row() && row <= to.row() && showsDetails(roles)) refresh();
          });
}

// packageFile_ is shown again on every refresh, as is the count of rows.
void DetailsPanel::refresh() {
  fields_.packageFile->setText(packageFile_);
  fields_.packageFile->adjustSize();
  fields_.count->setText(QString::number(model_.rowCount()));
  const int32_t index = selection_.current();
  const QModelIndex row = model_.rowOf(index);
  bool damaged = false;
  if (row.isValid()) {
    fields_.name->setText(row.data(PackageModel::NameRole).toString());
    fields_.type->setText(row.data(PackageModel::ExtensionRole).toString());
    shownSize_ = row.data(PackageModel::PictureSizeRole).toSize();
    damaged = row.data(PackageModel::DamagedRole).toBool();
  } else if (index == 0 && unselected_) {
    fields_.name->setText(unselected_->name);
    fields_.type->setText(unselected_->extension);
    shownSize_ = unselected_->size;
  } else {
    fields_.name->setText(QStringLiteral("brak"));
    fields_.type->setText(QStringLiteral("brak"));
    shownSize_ = QSize(0, 0);
  }
  // For a damaged picture the size field shows the damage message, although shownSize_ still holds
  // the role's size.
  fields_.size->setText(
      damaged ? QString::fromUtf8(Messages::kDamagedDetails)
              : QStringLiteral("Szer/Wys: %1/%2").arg(shownSize_.width()).arg(shownSize_.height()));
}

// Only the three picture fields change; the count and shownSize_ keep their values.
void DetailsPanel::showNoPicture() {
  fields_.name->setText(QStringLiteral("brak"));
  fields_.type->setText(QStringLiteral("brak"));
  fields_.size->setText(QStringLiteral("Szer/Wys: 0/0"));
}

// Only the label is cleared. packageFile_ keeps its value, so the next refresh() shows whatever it
// holds.
void DetailsPanel::showNoPackage() {
  showNoPicture();
  fields_.packageFile->setText(QStringLiteral("brak"));
  fields_.packageFile->adjustSize();
}

}  // namespace kadrix
