#pragma once

#include "Platform/UI/Controllers/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

// The roads out of the account pages to parts of the program outside them: the start container's page switch,
// the switch to the main interface, following the official Weibo account and the feedback screen. Their owners
// install them here (the avatar source of the sign-up details is installed on that page). Until then a page
// switch and a screen do nothing, and the switch to the main interface does the part that needs no screens:
// the session becomes "signed in". Pages inside the account folder open one another directly.
class KRAccountHooks final {
 public:
  using SwitchToIndex = std::function<void(int index)>;
  using SwitchToMain = std::function<void(bool showInvitation)>;
  using FollowOfficialWeibo = std::function<void(bool post)>;
  using FeedbackScreen = std::function<ui::ViewController::Ptr()>;

  // 0 welcome, 1 log-in, 2 sign-up.
  static void switchToIndex(int index);
  // With the invitation overlay after a sign-up.
  static void switchToMain(bool showInvitation);
  // Without a hook: the signed-in Weibo account follows the account the social client's keys name for "sina";
  // nothing is posted.
  static void followOfficalWeiboWithPost(bool post);
  // The feedback screen in its from-start mode; null without a hook.
  [[nodiscard]] static ui::ViewController::Ptr makeFeedbackScreen();

  static void setSwitchToIndex(SwitchToIndex hook);
  static void setSwitchToMain(SwitchToMain hook);
  static void setFollowOfficialWeibo(FollowOfficialWeibo hook);
  static void setFeedbackScreen(FeedbackScreen hook);
  static void reset();
};
