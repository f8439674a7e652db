// SPDX-License-Identifier: GPL-3.0-or-later
// The detail fields follow the package model: a change of the rows, or of
// the selected picture's name or damage, shows as soon as the model
// announces it, without the window refreshing them; a change of another
// picture leaves them. Before a picture is selected, a new package's fields
// say what a new picture starts from.

// Qt
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Local
#include "GuiFixture.h"
#include "app/TFmain.h"
#include "display/PackageModel.h"
#include "display/widgets/ThumbnailStrip.h"
#include "platform/Messages.h"
#include "store/PackageStore.h"
#include "store/PictureExport.h"

using namespace kadrix;

namespace {

QString field(TFmain& w, const char* name) { return child<QLineEdit>(w, name)->text(); }

QString sizeText(QSize size) {
  return QStringLiteral("Szer/Wys: %1/%2").arg(size.width()).arg(size.height());
}

}  // namespace

class DetailsPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void followTheModel_data();
  void followTheModel();
  void newPackageShowsTheTemplate();
};

void DetailsPanelTest::followTheModel_data() {
  QTest::addColumn<int>("selected");
  QTest::addColumn<QString>("change");
  QTest::addColumn<QString>("name");  // what the fields say after it; "" for "brak"
  QTest::addColumn<int>("shown");     // the picture whose type and size they give (0: none)
  QTest::addColumn<int>("count");
  // Picture 2 is the package's BMP.
  QTest::newRow("renamed") << 2 << "rename"
                           << "nowa" << 2 << 4;
  QTest::newRow("deleted: the next one takes its number") << 2 << "delete"
                                                          << "p03" << 3 << 3;
  QTest::newRow("deleted past the last") << 4 << "delete"
                                         << "" << 0 << 3;
  QTest::newRow("pictures moved") << 2 << "move"
                                  << "p01" << 1 << 4;
  QTest::newRow("marked damaged") << 2 << "damage"
                                  << "p02" << -2 << 4;
  QTest::newRow("another marked damaged") << 3 << "damage"
                                          << "p03" << 3 << 4;
}

void DetailsPanelTest::followTheModel() {
  QFETCH(int, selected);
  QFETCH(QString, change);
  QFETCH(QString, name);
  QFETCH(int, shown);
  QFETCH(int, count);
  GuiFixture f;
  f.openPackage(4, true);
  TFmain& w = f.fmain();
  child<ThumbnailStrip>(w, "Panel1")->selectPicture(selected);
  QCOMPARE(field(w, "edNazwa"), QStringLiteral("p%1").arg(selected, 2, 10, QLatin1Char('0')));

  // As a view meets it: the store changed, the model told, the window not.
  PackageStore& s = w.store();
  if (change == u"rename") s.renamePicture(selected, "nowa");
  if (change == u"delete") s.deletePicture(selected);
  if (change == u"move") s.movePictures(4, 1, 1);
  if (change == u"damage") w.model().markDamaged(2);
  w.model().sync();

  const QSize size = shown > 0 ? GuiFixture::pictureSize(shown) : QSize(0, 0);
  QCOMPARE(field(w, "edIlosc"), QString::number(count));
  QCOMPARE(field(w, "edNazwa"), name.isEmpty() ? QStringLiteral("brak") : name);
  const QString type = shown == 0                  ? QStringLiteral("brak")
                       : shown == 2 || shown == -2 ? QStringLiteral(".bmp")
                                                   : QStringLiteral(".jpg");
  QCOMPARE(field(w, "edRoz"), type);
  QCOMPARE(field(w, "edRozmiar"), shown < 0 ? QString::fromUtf8(Messages::kDamagedDetails) : sizeText(size));
  // The preview opens at what the fields say.
  QCOMPARE(w.previewSize(), shown < 0 ? GuiFixture::pictureSize(-shown) : size);
}

void DetailsPanelTest::newPackageShowsTheTemplate() {
  GuiFixture f;
  TFmain& w = f.fmain();
  QCOMPARE(w.CurrentIndex(), 0);
  f.dialogs->inputAnswers.enqueue(QStringLiteral("album"));
  trigger(f, "mnuNowy");
  QCOMPARE(field(w, "edNazwa"), QStringLiteral("brak"));
  QCOMPARE(field(w, "edRoz"), QStringLiteral("brak"));
  QCOMPARE(field(w, "edRozmiar"), QStringLiteral("Szer/Wys: 0/0"));
  QCOMPARE(field(w, "edIlosc"), QStringLiteral("0"));

  // Refreshed with no picture selected: the template's record, a blank name.
  w.AktualizujAll();
  const TImageRecord& record = w.store().templateRecord();
  QCOMPARE(field(w, "edNazwa"), record.nameText());
  QCOMPARE(field(w, "edRoz"), QString::fromLatin1(KindExtension(record.Kind)));
  QCOMPARE(field(w, "edRozmiar"), sizeText(QSize(record.Width, record.Height)));
  QCOMPARE(w.previewSize(), QSize(record.Width, record.Height));

  // Closed, no package: the program's own fields again.
  w.showNoPackage();
  QCOMPARE(field(w, "edNazwa"), QStringLiteral("brak"));
  QCOMPARE(child<QLabel>(w, "lblPakiet")->text(), QStringLiteral("brak"));
}

QTEST_MAIN(DetailsPanelTest)
#include "details_panel_test.moc"
