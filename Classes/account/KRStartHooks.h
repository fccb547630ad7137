#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

// The roads out of the start pages that other parts of the program own: the start container's page switch,
// the switch to the main interface, following the official Weibo account, and the feedback and password-reset
// screens. Their owners install them here. Until then a page switch and a screen do nothing, and the switch to
// the main interface does the part that needs no screens: the session becomes "signed in".
class KRStartHooks final {
 public:
  using SwitchToIndex = std::function<void(int index)>;
  using SwitchToMain = std::function<void(bool showInvitation)>;
  using FollowOfficialWeibo = std::function<void(bool post)>;
  using FeedbackScreen = std::function<ui::ViewController::Ptr()>;
  using ForgetPasswordScreen = std::function<ui::ViewController::Ptr(const QString& email)>;

  // 0 welcome, 1 log-in, 2 sign-up.
  static void switchToIndex(int index);
  // With the invitation overlay after a sign-up.
  static void switchToMain(bool showInvitation);
  // Without a hook: the signed-in Weibo account follows the account the social client's keys name for "sina";
  // nothing is posted.
  static void followOfficalWeiboWithPost(bool post);
  // The feedback screen in its from-start mode, and the password-reset screen for an e-mail; null without a hook.
  [[nodiscard]] static ui::ViewController::Ptr makeFeedbackScreen();
  [[nodiscard]] static ui::ViewController::Ptr makeForgetPasswordScreen(const QString& email);

  static void setSwitchToIndex(SwitchToIndex hook);
  static void setSwitchToMain(SwitchToMain hook);
  static void setFollowOfficialWeibo(FollowOfficialWeibo hook);
  static void setFeedbackScreen(FeedbackScreen hook);
  static void setForgetPasswordScreen(ForgetPasswordScreen hook);
  static void reset();
};
