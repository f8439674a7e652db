#include "store/CompatiblePassword.h"

// Qt
#include <QList>

// Local
#include "platform/Win1250.h"

namespace kadrix {

CompatiblePasswordFault CheckCompatiblePassword(QStringView password) {
  if (!Win1250::canEncode(password)) return CompatiblePasswordFault::OutsideCodePage;
  // One byte per code point; past 72 also covers the lengths that wrap.
  if (password.toUcs4().size() > kCompatibleKeyBytes) return CompatiblePasswordFault::TooLong;
  return CompatiblePasswordFault::None;
}

QString CompatiblePasswordMessage(CompatiblePasswordFault fault) {
  switch (fault) {
    case CompatiblePasswordFault::None:
      return {};
    case CompatiblePasswordFault::OutsideCodePage:
      return QStringLiteral(
          "Zapis utajniony zamieniłby znaki tego hasła spoza polskiej strony kodowej na znaki zapytania. "
          "Wybierz inne hasło albo zapis silnie utajniony.");
    case CompatiblePasswordFault::TooLong:
      return QStringLiteral(
          "Zapis utajniony bierze pod uwagę tylko 72 pierwsze znaki hasła. "
          "Wybierz krótsze hasło albo zapis silnie utajniony.");
  }
  return {};
}

}  // namespace kadrix
