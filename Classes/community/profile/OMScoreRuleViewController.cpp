/*
 * Builds the address of the score rules page and hands it, with the page title, to the in-app
 * browser.
 */
#include "Classes/community/profile/OMScoreRuleViewController.h"

#include "Classes/community/OMCommunityScreens.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"

QUrl OMScoreRuleViewController::rulesURL() {
  QString host = KRAppConfiguration::string(QStringLiteral("community_service"), QStringLiteral("rules_web_host"));
  // An empty configured host falls back to the built-in one, so the URL always names a host.
  if (host.isEmpty()) host = QStringLiteral("www.omela.norvale.example");
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(host);
  url.setPath(QStringLiteral("/rank_rules.html"));
  return url;
}

bool OMScoreRuleViewController::show(const std::shared_ptr<ui::NavigationController>& nav) {
  return OMCommunityScreens::webPage(nav, rulesURL(), QString::fromUtf8(kTitle));
}
