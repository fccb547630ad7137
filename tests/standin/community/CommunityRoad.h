#pragma once

// The community service on loopback beside the couple one, the application's community hosts pointed at it,
// and a signed-in couple whose male partner may have a community user.
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/Http/community/OMHttpClient.h"
#include "Platform/UI/Views/Window.h"
#include "standin/community/CommunityService.h"
#include "tests/Classes/Http/ServiceRoadFixture.h"
#include "tests/support/UIDriver.h"

namespace standin_test {

// One per test program; the configuration points the community hosts here before any client is made.
inline standin::CommunityService& communityStandin() {
  static std::unique_ptr<standin::CommunityService> service = [] {
    standin::CommunityService::Options options;
    options.requestSalt =
        KRAppConfiguration::string(QStringLiteral("community_service"), QStringLiteral("request_salt"));
    auto s = std::make_unique<standin::CommunityService>(coupleStandin(), options);
    if (!s->start()) {
      std::abort();
    }
    KRAppConfiguration::overrideSection(
        QStringLiteral("community_service"),
        QJsonObject{{QStringLiteral("hosts"), QJsonArray{s->hostAndPort(), QStringLiteral("lab.omela.test"),
                                                         QStringLiteral("dev.omela.test")}}});
    return s;
  }();
  return *service;
}

}  // namespace standin_test

class CommunityRoad : public ServiceRoad {
 protected:
  void SetUp() override {
    community_ = &standin_test::communityStandin();
    ServiceRoad::SetUp();
    community_->service().clearFaults();
    community_->service().clearCalls();
    OMHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
  }

  // The signed-in partner's community user, as a nickname would have made it.
  qint64 seedCommunityUser(const QString& prefix = QStringLiteral("青禾"),
                           const QString& suffix = QStringLiteral("阿树")) {
    return community_->seedUser(couple_.maleId, couple_.loversId, 1, prefix, suffix);
  }

  standin::CommunityService* community_ = nullptr;
};

// The same with a key window and a driver, for the community's dialogs and sheets.
class CommunityScreen : public CommunityRoad {
 protected:
  void SetUp() override {
    CommunityRoad::SetUp();
    korrintest::resetUIState();
    window_ = std::make_shared<ui::Window>();
    window_->makeKeyAndVisible();
    driver_ = std::make_unique<korrintest::UIDriver>(window_);
  }
  void TearDown() override {
    driver_.reset();
    window_.reset();
    korrintest::resetUIState();
    CommunityRoad::TearDown();
  }

  std::shared_ptr<ui::Window> window_;
  std::unique_ptr<korrintest::UIDriver> driver_;
};
