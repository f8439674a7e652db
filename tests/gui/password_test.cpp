// SPDX-License-Identifier: GPL-3.0-or-later
// The password dialog: the mirror in the main window, the "x" mask and its
// toggle, what Cancel keeps, and the configured default text.

// Qt
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Local
#include <functional>

#include "GuiFixture.h"
#include "app/TFHaslo.h"
#include "app/TFmain.h"

using namespace kadrix;

namespace {

// Shows the dialog modally and plays script inside it; returns the result.
int showAndPlay(TFHaslo* dialog, const std::function<void()>& script) {
  QTimer::singleShot(0, dialog, [dialog, script] {
    if (!dialog->isVisible()) return;
    script();
  });
  return dialog->showModal();
}

}  // namespace

class PasswordTest : public QObject {
  Q_OBJECT

 private slots:
  void mirrorMaskAndCancel();
  void defaultTextIsShownMaskedAndMirrored_data();
  void defaultTextIsShownMaskedAndMirrored();
  void defaultTextIsReadFromTheSettings();
  void keyboardOnly_data();
  void keyboardOnly();
};

void PasswordTest::mirrorMaskAndCancel() {
  GuiFixture f;
  TFHaslo* haslo = f.windows().FHaslo;
  QLabel* mirror = child<QLabel>(f.fmain(), "lblHaslo");
  QCOMPARE(mirror->text(), QStringLiteral("lblHaslo"));
  QVERIFY(!mirror->isVisible());

  const int result = showAndPlay(haslo, [&] {
    QCOMPARE(haslo->windowTitle(), QString::fromUtf8("Wprowadzenie hasła"));
    QCOMPARE(haslo->passwordChar(), QChar(QLatin1Char('x')));
    QCOMPARE(mirror->text(), QString());
    QTest::keyClicks(haslo->Edit1, QStringLiteral("tajne"));
    QCOMPARE(mirror->text(), QStringLiteral("tajne"));
    QCOMPARE(haslo->Edit1->displayText(), QStringLiteral("xxxxx"));
    haslo->btnUkryj->click();
    QCOMPARE(haslo->passwordChar(), QChar());
    QCOMPARE(haslo->Edit1->displayText(), QStringLiteral("tajne"));
    haslo->btnUkryj->click();
    QCOMPARE(haslo->passwordChar(), QChar(QLatin1Char('x')));
    haslo->btnUkryj->click();  // left readable when the dialog closes
    haslo->btnAnuluj->click();
  });
  QCOMPARE(result, TFHaslo::kResultCancel);
  QCOMPARE(haslo->Edit1->text(), QStringLiteral("tajne"));
  QCOMPARE(mirror->text(), QStringLiteral("tajne"));

  // The next showing masks again and starts from the default text.
  bool masked = false;
  QString mirrored;
  const int second = showAndPlay(haslo, [&] {
    masked = haslo->passwordChar() == QLatin1Char('x');
    mirrored = mirror->text();
    haslo->close();
  });
  QCOMPARE(second, TFHaslo::kResultCancel);
  QVERIFY(masked);
  QCOMPARE(mirrored, QString());
  QVERIFY(!mirror->isVisible());
}

void PasswordTest::defaultTextIsShownMaskedAndMirrored_data() {
  QTest::addColumn<QString>("defaultText");
  QTest::newRow("empty") << QString();
  QTest::newRow("configured") << QString::fromUtf8("zażółć");
}

void PasswordTest::defaultTextIsShownMaskedAndMirrored() {
  QFETCH(QString, defaultText);
  GuiFixture f;
  TFHaslo* haslo = f.windows().FHaslo;
  haslo->DefaultPasswordText = defaultText;
  for (int showing = 0; showing < 2; ++showing) {
    QString shown;
    bool masked = false;
    const int result = showAndPlay(haslo, [&] {
      shown = haslo->Edit1->text();
      masked = haslo->passwordChar() == QLatin1Char('x');
      haslo->btnOK->click();
    });
    QCOMPARE(result, TFHaslo::kResultOK);
    QCOMPARE(shown, defaultText);
    QVERIFY(masked);
    QCOMPARE(child<QLabel>(f.fmain(), "lblHaslo")->text(), defaultText);
  }
}

void PasswordTest::defaultTextIsReadFromTheSettings() {
  QTemporaryDir settingsDir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  QCOMPARE(TFHaslo::loadDefaultPasswordText(), QString());
  {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kadrix"),
                       QStringLiteral("Kadrix"));
    settings.setValue(QString::fromLatin1(TFHaslo::kSettingsKey), QStringLiteral("haslo1"));
  }
  QCOMPARE(TFHaslo::loadDefaultPasswordText(), QStringLiteral("haslo1"));
  GuiFixture f(false);
  QCOMPARE(f.windows().FHaslo->DefaultPasswordText, QStringLiteral("haslo1"));
}

void PasswordTest::keyboardOnly_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("expected");
  QTest::newRow("Enter: OK") << int(Qt::Key_Return) << TFHaslo::kResultOK;
  QTest::newRow("keypad Enter: OK") << int(Qt::Key_Enter) << TFHaslo::kResultOK;
  QTest::newRow("Escape: Cancel") << int(Qt::Key_Escape) << TFHaslo::kResultCancel;
}

// A password typed straight after the dialog shows lands in the field, at
// every showing (also after a showing closed with the focus on a button).
void PasswordTest::keyboardOnly() {
  QFETCH(int, key);
  QFETCH(int, expected);
  GuiFixture f;
  TFHaslo* haslo = f.windows().FHaslo;
  for (const QString& typed : {QStringLiteral("tajne"), QStringLiteral("drugie")}) {
    QWidget* focused = nullptr;
    const int result = showAndPlay(haslo, [&] {
      haslo->activateWindow();
      if (!QTest::qWaitForWindowActive(haslo)) return haslo->done(0);
      // The dialog's focused control, which a person's keys reach.
      focused = haslo->focusWidget();
      QTest::keyClicks(focused, typed);
      QTest::keyClick(focused, static_cast<Qt::Key>(key));
      if (haslo->isVisible()) haslo->done(0);
    });
    QCOMPARE(focused, static_cast<QWidget*>(haslo->Edit1));
    QCOMPARE(result, expected);
    QCOMPARE(child<QLabel>(f.fmain(), "lblHaslo")->text(), typed);
    haslo->btnOK->setFocus();  // the next showing must not start here
  }
  // The tab order stays: OK, Cancel, the field, ">>".
  const auto nextTab = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w;
  };
  QCOMPARE(nextTab(haslo->btnOK), static_cast<QWidget*>(haslo->btnAnuluj));
  QCOMPARE(nextTab(haslo->btnAnuluj), static_cast<QWidget*>(haslo->Edit1));
  QCOMPARE(nextTab(haslo->Edit1), static_cast<QWidget*>(haslo->btnUkryj));
}

QTEST_MAIN(PasswordTest)
#include "password_test.moc"
