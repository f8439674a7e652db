// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PasswordQuestions.h"

// Local
#include "app/Dialogs.h"
#include "app/PackageView.h"
#include "app/TFHaslo.h"
#include "container/EOperationCancelled.h"
#include "platform/Messages.h"
#include "store/CompatiblePassword.h"
#include "store/PasswordKey.h"
#include "store/PictureImport.h"

namespace kadrix {

namespace {

// Overwrites what a password's text held, then empties it. The text must be
// its buffer's one owner (the dialog's field emptied first).
void wipeText(QString& text) {
  // Zero-filling first overwrites the characters in place; clear alone would release the buffer
  // with the password still in it.
  text.fill(QChar(0));
  text.clear();
}

}  // namespace

QString PasswordQuestions::modeWords(PackageDocument::Protection::Mode mode) {
  using Mode = PackageDocument::Protection::Mode;
  // Plain has no words, so the caption shows nothing after the file.
  switch (mode) {
    case Mode::Plain:
      break;
    case Mode::Compatible:
      return QString::fromUtf8(Messages::kModeCompatible);
    case Mode::Sealed:
      return QString::fromUtf8(Messages::kModeSealed);
  }
  return QString();
}

std::optional<PackageDocument::Protection> PasswordQuestions::askProtection(Save how) {
  using Protection = PackageDocument::Protection;
  using Mode = Protection::Mode;
  Dialogs& dialogs = view_.dialogs();
  const Protection& own = view_.document().protection();
  switch (how) {
    // Carried keeps the package's own protection, key included, and asks no question; the
    // unsaved-changes question saves this way.
    case Save::Carried:
      return own.copy();
    case Save::Plain: {
      // A plain package saved plain asks nothing. A protected one asks whether to keep its
      // protection, and Cancel yields nullopt, which ends the save.
      if (!own.isProtected()) return Protection{};
      const QString name = fileNamePart(view_.packagePath());
      switch (dialogs.keepProtection(
          QString::fromUtf8(Messages::kKeepProtectionQuestion).arg(name, modeWords(own.mode)))) {
        case ProtectionAnswer::Keep:
          return own.copy();
        case ProtectionAnswer::Remove:
          return Protection{};
        case ProtectionAnswer::Cancel:
          break;
      }
      return std::nullopt;
    }
    case Save::Compatible:
    case Save::Sealed:
      break;
  }
  // A new password, asked twice: one typo would lock the package for good.
  // Cancel at either question ends the command with nothing changed.
  const auto typed = [this](int answer, QString& text) {
    // The dialog's field is emptied at once, so the local text is the buffer's only owner when
    // wipeText runs.
    text = view_.typedPassword();
    view_.forgetTypedPassword();
    return answer == TFHaslo::kResultOK;
  };
  QString first, second;
  // Wipe runs on every return below, the refusals and the returned keys alike, so neither typed
  // text outlives the call.
  struct Wipe {
    QString& a;
    QString& b;
    ~Wipe() {
      wipeText(a);
      wipeText(b);
    }
  } wipe{first, second};
  if (!typed(dialogs.password(QString::fromUtf8(Messages::kNewPasswordPrompt)), first)) return std::nullopt;
  // An empty password is refused here, before the repeat question is shown.
  if (first.isEmpty()) {
    dialogs.message(QString::fromUtf8(Messages::kEmptyStrongPassword));
    return std::nullopt;
  }
  if (!typed(dialogs.repeatPassword(), second)) return std::nullopt;
  if (second != first) {
    dialogs.message(QString::fromUtf8(Messages::kPasswordsDiffer));
    return std::nullopt;
  }
  if (how == Save::Compatible) {
    // A password that mode would weaken is refused before anything is written.
    const CompatiblePasswordFault fault = CheckCompatiblePassword(first);
    if (fault != CompatiblePasswordFault::None) {
      dialogs.message(CompatiblePasswordMessage(fault));
      return std::nullopt;
    }
    // Both modes derive their keys from the same text, each under its own key mode.
    return Protection{Mode::Compatible, passwordKey(first, TQuavStreams::KeyMode::Encrypted)};
  }
  return Protection{Mode::Sealed, passwordKey(first, TQuavStreams::KeyMode::Sealed)};
}

void PasswordQuestions::beginOpen(const QString& fileName) {
  openingName_ = fileName;
  // Clears what a previous open left, so the first question uses the plain prompt and asked()
  // reports no question yet.
  retrying_ = false;
  asked_ = false;
  typed_.reset();
}

SecretBytes PasswordQuestions::askKey(TQuavStreams::KeyMode mode) {
  // Set before the dialog shows, so asked() reports a question even when it was cancelled.
  asked_ = true;
  // retrying_, when set, picks the prompt that says the last password was wrong.
  const char* prompt = retrying_ ? Messages::kWrongPasswordForPackage : Messages::kPasswordForPackage;
  const int answer = view_.dialogs().password(QString::fromUtf8(prompt).arg(openingName_));
  QString typed = view_.typedPassword();
  view_.forgetTypedPassword();
  // Cancel stops the open; nothing is tried.
  if (answer != TFHaslo::kResultOK) {
    wipeText(typed);
    throw EOperationCancelled();
  }
  // Only the Sealed-mode bytes are kept. typedKey later derives the key for either mode from them,
  // after the text itself is wiped.
  typed_ = passwordKey(typed, TQuavStreams::KeyMode::Sealed);  // its UTF-8 bytes
  wipeText(typed);
  return typedKey(mode);
}

SecretBytes PasswordQuestions::typedKey(TQuavStreams::KeyMode mode) const {
  // Derives the key afresh on each call, so salvage and offerRecovery can take the Encrypted or
  // Sealed key of the same password.
  return passwordKey(typed_.view(), mode);
}

void PasswordQuestions::endOpen() {
  // Runs however an open ends, through the Forget guard in openPackageFile. It drops the kept key
  // bytes and empties the dialog's field.
  typed_.reset();
  view_.forgetTypedPassword();
}

}  // namespace kadrix
