// Start of the program: the application titled "Kadrix", its four windows,
// and the message loop until the main window closes.

// Qt
#include <QApplication>

// Local
#include "app/KadrixApplication.h"
#include "app/KadrixWindows.h"
#include "app/TFmain.h"
#include "display/widgets/Look.h"

int main(int argc, char* argv[]) {
  kadrix::KadrixApplication app(argc, argv);
  kadrix::look::installFontSubstitutes();
  kadrix::KadrixWindows windows;
  windows.Fmain->setOnClosed([] { QCoreApplication::quit(); });
  windows.Fmain->show();
  return QApplication::exec();
}
