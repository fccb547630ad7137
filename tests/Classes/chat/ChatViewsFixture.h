#pragma once

// What the chat view tests share: a key window with fixed text metrics, a signed-in boy whose partner is a
// girl, row models of every kind, and a host view that records the router events reaching it.

#include "tests/Classes/AppEnvironmentForTests.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Classes/chat/rows/UIResponder+Router.h"
#include "Platform/Clients/IM/IMMessage.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"
#include "tests/support/UIDriver.h"

#include <QJsonObject>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korrintest::chatviews {

// Collects the router events that climb to it.
class RouterHost : public ui::View {
 public:
  explicit RouterHost(const ui::Rect& frame) : ui::View(frame) {}
  void routerEventWithName(const QString& name, const QVariantMap& userInfo) override {
    events.emplace_back(name, userInfo);
  }
  // The names, shortened to what follows "kRouterEvent" or "k".
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [name, info] : events) out.push_back(shortName(name));
    return out;
  }
  [[nodiscard]] static std::string shortName(QString name) {
    if (name.startsWith(QStringLiteral("kRouterEvent"))) return name.mid(12).toStdString();
    return name.mid(1).toStdString();
  }
  std::vector<std::pair<QString, QVariantMap>> events;
};

class ChatViewsTestCase : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    metrics_ = std::make_unique<ui::TextMetrics::Scope>(std::make_shared<ui::FixedTextMetrics>());
    auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 501}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 502}, {"gender", 2}}));
    host = std::make_shared<RouterHost>(window()->bounds());
    host->setBackgroundColor(ui::Color::fromHex(0xF2F2F2));
    window()->addSubview(host);
  }
  void TearDown() override {
    host.reset();
    metrics_.reset();
    UITestCase::TearDown();
  }

  // A row model as the row-model maker leaves it: own messages come from the signed-in user.
  static std::shared_ptr<MessageModel> model(int type, bool own, int customType = 0) {
    auto m = std::make_shared<MessageModel>();
    m->setType(type);
    m->setCustomType(customType);
    m->setIsSender(own);
    auto message = std::make_shared<clients::IMMessage>();
    message->setFrom(own ? QStringLiteral("501") : QStringLiteral("502"));
    m->setMessage(message);
    return m;
  }
  static std::shared_ptr<MessageModel> text(const QString& content, bool own) {
    auto m = model(1, own);
    m->setContent(content);
    return m;
  }
  static std::shared_ptr<MessageModel> invitation(int status, bool own) {
    auto m = model(1, own, 2);
    auto dating = std::make_shared<DatingModel>();
    dating->setStatus(status);
    dating->setTheme(QJsonValue(QStringLiteral("1")));
    dating->setAddress(QJsonValue(QStringLiteral("湖边的小咖啡馆")));
    dating->setDating_time(QJsonValue(1.7e9));
    dating->setRemark(QJsonValue(QStringLiteral("不见不散")));
    m->setDating(dating);
    return m;
  }

  std::shared_ptr<RouterHost> host;

 private:
  std::unique_ptr<ui::TextMetrics::Scope> metrics_;
};

}  // namespace korrintest::chatviews
