/*
 * Keeps one process-wide table of callbacks that other parts of the program fill through the
 * setters, and forwards each call to the callback stored for it. Two calls have their own fallback
 * when the table has no entry: the main switch changes the session status, and the follow goes
 * straight to the social client.
 */
#include "Classes/account/KRAccountHooks.h"

#include "Classes/Model/KRUserInfo.h"

#include "Platform/Clients/Social/SocialClient.h"

namespace {

struct Hooks {
  KRAccountHooks::SwitchToIndex switchToIndex;
  KRAccountHooks::SwitchToMain switchToMain;
  KRAccountHooks::FollowOfficialWeibo follow;
  KRAccountHooks::FeedbackScreen feedback;
};

// Function-local static: the table is built on first use, so a setter may run before or after any
// other call here.
Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace

void KRAccountHooks::switchToIndex(int index) {
  if (hooks().switchToIndex) hooks().switchToIndex(index);
}

void KRAccountHooks::switchToMain(bool showInvitation) {
  if (hooks().switchToMain) {
    hooks().switchToMain(showInvitation);
    return;
  }
  KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::SignedIn);
}

void KRAccountHooks::followOfficalWeiboWithPost(bool post) {
  if (hooks().follow) {
    hooks().follow(post);
    return;
  }
  // A platform without a configured account gives an empty value, and the call then ends without a
  // request.
  auto& client = clients::SocialClient::shared();
  const QString official = client.keys().followAccounts.value(clients::kSocialPlatformSina);
  if (!official.isEmpty()) {
    client.follow(clients::kSocialPlatformSina, official, {});
  }
}

ui::ViewController::Ptr KRAccountHooks::makeFeedbackScreen() { return hooks().feedback ? hooks().feedback() : nullptr; }

void KRAccountHooks::setSwitchToIndex(SwitchToIndex hook) { hooks().switchToIndex = std::move(hook); }
void KRAccountHooks::setSwitchToMain(SwitchToMain hook) { hooks().switchToMain = std::move(hook); }
void KRAccountHooks::setFollowOfficialWeibo(FollowOfficialWeibo hook) { hooks().follow = std::move(hook); }
void KRAccountHooks::setFeedbackScreen(FeedbackScreen hook) { hooks().feedback = std::move(hook); }
void KRAccountHooks::reset() { hooks() = Hooks{}; }
