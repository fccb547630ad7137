/*
 * Keeps one set of page factories for the whole process; the setters replace a factory, and each
 * getter calls the matching one afresh, or returns null while it is empty.
 */
#include "Classes/account/KRAccountPages.h"

namespace {

struct Makers {
  KRAccountPages::Maker infoCompletion;
  KRAccountPages::Maker activation;
  KRAccountPages::Maker changePassword;
  KRAccountPages::EmailMaker resetPassword;
};

// Built on the first call, so a setter may run during another file's static initialisation.
Makers& makers() {
  static Makers m;
  return m;
}

}  // namespace

void KRAccountPages::setInfoCompletionMaker(Maker maker) { makers().infoCompletion = std::move(maker); }
void KRAccountPages::setActivationMaker(Maker maker) { makers().activation = std::move(maker); }
void KRAccountPages::setChangePasswordMaker(Maker maker) { makers().changePassword = std::move(maker); }
void KRAccountPages::setResetPasswordMaker(EmailMaker maker) { makers().resetPassword = std::move(maker); }

// The test comes first because calling an empty std::function throws std::bad_function_call.
ui::ViewController::Ptr KRAccountPages::infoCompletion() {
  return makers().infoCompletion ? makers().infoCompletion() : nullptr;
}
ui::ViewController::Ptr KRAccountPages::activation() { return makers().activation ? makers().activation() : nullptr; }
ui::ViewController::Ptr KRAccountPages::changePassword() {
  return makers().changePassword ? makers().changePassword() : nullptr;
}
ui::ViewController::Ptr KRAccountPages::resetPassword(const QString& email) {
  return makers().resetPassword ? makers().resetPassword(email) : nullptr;
}
