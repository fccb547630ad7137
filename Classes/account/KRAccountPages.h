#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <QString>

#include <functional>

// Where the invitation and the account page get the sibling pages they open: completing a social account,
// e-mail activation, password change and password reset. Their owners install the makers; until one is
// installed the page that would open it opens nothing. Main thread only.
class KRAccountPages final {
 public:
  using Maker = std::function<ui::ViewController::Ptr()>;
  using EmailMaker = std::function<ui::ViewController::Ptr(const QString& email)>;

  static void setInfoCompletionMaker(Maker maker);
  static void setActivationMaker(Maker maker);
  static void setChangePasswordMaker(Maker maker);
  static void setResetPasswordMaker(EmailMaker maker);

  // Null while no maker is installed.
  [[nodiscard]] static ui::ViewController::Ptr infoCompletion();
  [[nodiscard]] static ui::ViewController::Ptr activation();
  [[nodiscard]] static ui::ViewController::Ptr changePassword();
  [[nodiscard]] static ui::ViewController::Ptr resetPassword(const QString& email);
};
