#pragma once

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"

#include <QString>

#include <memory>

// Sign-in through WeChat, QQ or Weibo, shared by the welcome and log-in pages.
namespace KRSocialSignIn {

// Hides the buttons of platforms whose client is missing: WeChat by the WeChat client; QQ and Weibo both by the
// QQ client; the caption when neither is there.
void applyButtonVisibility(ui::Button& weixin, ui::Button& qq, ui::Button& sina, ui::Label& caption);

// Runs the platform's login (identifier "sina", "qq" or "wxsession") from `page` and signs in with the platform
// user. A platform user without a couple account opens the social sign-up over `page`.
void loginWithPlatform(const QString& identifier, const std::shared_ptr<ui::ViewController>& page);

}  // namespace KRSocialSignIn
