#include "Classes/community/OMCommunityScreens.h"

#include "Classes/shell/Tools.h"
#include "Platform/Foundation/URL.h"

OMCommunityScreens& OMCommunityScreens::hooks() {
  static OMCommunityScreens screens;
  return screens;
}

bool OMCommunityScreens::tree(const Nav& nav, const TreeRequest& request) {
  return hooks().openTree && hooks().openTree(nav, request);
}

bool OMCommunityScreens::bud(const Nav& nav, const BudRequest& request) {
  return hooks().openBud && hooks().openBud(nav, request);
}

bool OMCommunityScreens::profile(const Nav& nav, bool showNicknameAlert) {
  return hooks().openProfile && hooks().openProfile(nav, showNicknameAlert);
}

bool OMCommunityScreens::notificationCenter(const Nav& nav) {
  return hooks().openNotificationCenter && hooks().openNotificationCenter(nav);
}

bool OMCommunityScreens::planting(const std::shared_ptr<ui::ViewController>& presenter,
                                  const std::shared_ptr<OMRestGrove>& grove, const QJsonValue& groveId) {
  return hooks().openPlanting && hooks().openPlanting(presenter, grove, groveId);
}

bool OMCommunityScreens::webPage(const Nav& nav, const QUrl& url, const QString& title) {
  if (hooks().openWebPage) return hooks().openWebPage(nav, url, title);
  return Tools::jumpToURL(fnd::URL::URLWithString(url.toString()));
}
