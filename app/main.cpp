// SPDX-License-Identifier: GPL-3.0-or-later
// Start of the program: the application titled "Kadrix", its four windows,
// and the message loop until the main window closes.
//
// Command line, Qt's conventions: --help and --version print and end;
// a package file named on it ("kadrix PLIK.pak", as the desktop's file
// manager starts the program) is opened once the main window is up, as the
// open command opens the file chosen in its dialog.

// Qt
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

// Local
#include <cstdio>

#include "app/KadrixApplication.h"
#include "app/KadrixWindows.h"
#include "app/PackageCommands.h"
#include "app/TFmain.h"
#include "display/widgets/Look.h"

int main(int argc, char* argv[]) {
  kadrix::KadrixApplication app(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QString::fromUtf8("Kadrix gromadzi obrazy JPEG i BMP w jednym pliku pakietu, jawnie lub z hasłem."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("PLIK"), QString::fromUtf8("Pakiet do otwarcia (.pak)."),
                               QStringLiteral("[PLIK]"));
  parser.process(app);
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fprintf(stderr, "%s\n",
                 QString::fromUtf8("Podaj najwyżej jeden plik pakietu.").toLocal8Bit().constData());
    parser.showHelp(1);
  }

  kadrix::look::installFontSubstitutes();
  kadrix::KadrixWindows windows;
  kadrix::TFmain& fmain = *windows.Fmain;
  fmain.setOnClosed([] { QCoreApplication::quit(); });
  fmain.show();
  if (!files.isEmpty()) {
    const QString file = files.constFirst();
    QTimer::singleShot(0, &fmain, [&fmain, file] {
      fmain.runCommand([&fmain, file] { fmain.packageCommands->openNamedPackage(file); });
    });
  }
  return QApplication::exec();
}
