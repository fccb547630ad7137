/*
 * Holds one program-wide set of callbacks and forwards the start pages' requests to them, with a
 * fallback where none is installed. The setters replace single entries and reset empties the whole
 * set, so a call acts on whatever is installed at that moment.
 */
#include "Classes/account/KRStartHooks.h"

#include "Classes/Model/KRUserInfo.h"

#include "Platform/Clients/Social/SocialClient.h"

namespace {

struct Hooks {
  KRStartHooks::SwitchToIndex switchToIndex;
  KRStartHooks::SwitchToMain switchToMain;
  KRStartHooks::FollowOfficialWeibo follow;
  KRStartHooks::FeedbackScreen feedback;
  KRStartHooks::ForgetPasswordScreen forgetPassword;
};

// A local static is built on first use, so a hook can be installed during start-up whatever the
// order in which globals are initialised.
Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace

void KRStartHooks::switchToIndex(int index) {
  if (hooks().switchToIndex) hooks().switchToIndex(index);
}

void KRStartHooks::switchToMain(bool showInvitation) {
  if (hooks().switchToMain) {
    hooks().switchToMain(showInvitation);
    return;
  }
  KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::SignedIn);
}

void KRStartHooks::followOfficalWeiboWithPost(bool post) {
  if (hooks().follow) {
    hooks().follow(post);
    return;
  }
  auto& client = clients::SocialClient::shared();
  // Without a configured account the text is empty and no follow is sent.
  const QString official = client.keys().followAccounts.value(clients::kSocialPlatformSina);
  if (!official.isEmpty()) {
    client.follow(clients::kSocialPlatformSina, official, {});
  }
}

// Callers have to check for null before they present the result.
ui::ViewController::Ptr KRStartHooks::makeFeedbackScreen() { return hooks().feedback ? hooks().feedback() : nullptr; }

ui::ViewController::Ptr KRStartHooks::makeForgetPasswordScreen(const QString& email) {
  return hooks().forgetPassword ? hooks().forgetPassword(email) : nullptr;
}

// Passing an empty function removes the hook and brings the fallback back.
void KRStartHooks::setSwitchToIndex(SwitchToIndex hook) { hooks().switchToIndex = std::move(hook); }
void KRStartHooks::setSwitchToMain(SwitchToMain hook) { hooks().switchToMain = std::move(hook); }
void KRStartHooks::setFollowOfficialWeibo(FollowOfficialWeibo hook) { hooks().follow = std::move(hook); }
void KRStartHooks::setFeedbackScreen(FeedbackScreen hook) { hooks().feedback = std::move(hook); }
void KRStartHooks::setForgetPasswordScreen(ForgetPasswordScreen hook) { hooks().forgetPassword = std::move(hook); }
void KRStartHooks::reset() { hooks() = Hooks{}; }
