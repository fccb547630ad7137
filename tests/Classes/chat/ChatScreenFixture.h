#pragma once

// Two phones of one couple on one chat server (prosody) with the couple service stand-in: this process's own
// client is the man's phone, which runs the chat screen through the chat session; a bare client is the
// woman's phone. Accounts on the chat server are made by the stand-in as each couple signs up.

#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/chat/dates/KRChatDatingViewController.h"
#include "Classes/chat/rows/KRChatDatingBubbleView.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "tests/Classes/AppEnvironmentForTests.h"
#include "tests/standin/StandinTestSupport.h"
#include "tests/standin/chat/ChatServer.h"
#include "tests/support/UIDriver.h"


#include <QDir>
#include <QFile>

#include <sys/types.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <memory>
#include <vector>

namespace chat_screen_test {

using clients::IMClient;
using clients::IMMessage;
using MessagePtr = std::shared_ptr<IMMessage>;

// What the woman's phone heard.
struct Partner final : clients::IMClientDelegate {
  Messages received;
  Messages commands;
  std::vector<clients::IMReceipt> read;
  bool offlineDone = false;
  void didReceiveMessage(const Message& m) override { received.push_back(m); }
  void didReceiveCmdMessage(const Message& m) override { commands.push_back(m); }
  void didFinishedReceiveOfflineMessages(const Messages& m) override {
    received.insert(received.end(), m.begin(), m.end());
    offlineDone = true;
  }
  void didFinishedReceiveOfflineCmdMessages(const Messages& m) override {
    commands.insert(commands.end(), m.begin(), m.end());
  }
  void didReceiveHasReadResponse(const clients::IMReceipt& r) override { read.push_back(r); }
};

class Home : public KRFirstViewController {};

// A small photo: sky over a hill.
inline ui::Image::Ptr testPhoto(double w = 120, double h = 90) {
  ui::ImageContext ctx({w, h}, true, 1);
  ctx.context().setFillColor(ui::Color::fromHex(0x8FD3FF));
  ctx.context().fillRect({0, 0, w, h});
  ctx.context().setFillColor(ui::Color::fromHex(0x4CAF50));
  ctx.context().fillEllipseInRect({-w * 0.2, h * 0.55, w * 1.4, h * 0.9});
  return ctx.image();
}

class ChatScreenFixture : public korrintest::UITestCase {
 protected:
  static void SetUpTestSuite() {
    server_.start();
    server_.takeAccountsOf(standin_test::coupleStandin());
  }
  static void TearDownTestSuite() { server_.stop(); }

  static IMClient::Server serverInfo() { return server_.address(); }

  void SetUp() override {
    UITestCase::SetUp();
    standin_ = &standin_test::coupleStandin();
    standin_->service().clearCalls();
    standin_->service().clearFaults();
    KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    static std::atomic<int> serial{0};
    couple_ = standin_->seedCouple(QStringLiteral("screen%1@korrin.test").arg(++serial), standin_test::md5("pw"));
    me_ = QString::number(couple_.maleId);
    partnerId_ = QString::number(couple_.femaleId);
    auto info = KRUserInfo::shareInfo();
    const auto tokens = standin_->issueTokens(couple_.maleId);
    info->setMe(std::make_shared<KRRestUser>(
        QJsonObject{{"id", couple_.maleId}, {"gender", 1}, {"email", "screen@korrin.test"}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"gender", 2}, {"nickname", "小雨"}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", couple_.loversId}}));
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    IMClient::sharedClient()->setServer(serverInfo());
    IMClient::sharedClient()->setIsAutoLoginEnabled(false);
    const QString myPassword = standin::CoupleService::chatLoginPassword(imPwd(couple_.maleId));
    ASSERT_TRUE(login(IMClient::sharedClient(), me_, myPassword));
    KRChatManager::shareInstance()->run();
    home_ = std::make_shared<Home>();
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(home_));
    advance(0.5);
  }

  void TearDown() override {
    resumeChatServer();
    // Requests the screen started (a push of the last message) end before the sessions do.
    (void)runUntil([] { return false; }, 0.5);
    KRToast::clearHistory();
    if (chat_) {
      home_->dismissViewControllerAnimated(false);
      chat_.reset();
    }
    advance(0.5);
    KRChatManager::resetSharedInstanceForTests();
    for (const auto& client : {IMClient::sharedClient(), partnerClient_}) {
      if (!client) continue;
      bool off = false;
      client->logoff(false, [&](const auto&) { off = true; });
      EXPECT_TRUE(runUntil([&] { return off; }));
    }
    partnerClient_.reset();
    auto info = KRUserInfo::shareInfo();
    info->setAccess_token(QString());
    info->setMe(nullptr);
    info->setOther(nullptr);
    info->setLover(nullptr);
    UITestCase::TearDown();
  }

  QString imPwd(qint64 user) const { return standin_->userRow(user)->value(QStringLiteral("im_pwd")).toString(); }

  bool login(const std::shared_ptr<IMClient>& client, const QString& user, const QString& password) {
    bool done = false;
    std::optional<fnd::Error> error;
    client->login(user, password, [&](const auto& e) {
      done = true;
      error = e;
    });
    return runUntil([&] { return done; }) && !error && client->isLoggedIn();
  }

  // The woman's phone, signed in, its offline hand-over done.
  std::shared_ptr<Partner> partnerPhone() {
    partnerClient_ = IMClient::create(serverInfo());
    partner_ = std::make_shared<Partner>();
    partnerClient_->addDelegate(partner_);
    EXPECT_TRUE(login(partnerClient_, partnerId_, standin::CoupleService::chatLoginPassword(imPwd(couple_.femaleId))));
    EXPECT_TRUE(runUntil([&] { return partner_->offlineDone; }));
    return partner_;
  }

  // Sent by the woman's phone to the man, waited for until the server took it.
  MessagePtr partnerSends(const std::shared_ptr<clients::IMMessageBody>& body,
                          const std::optional<QJsonObject>& ext = std::nullopt) {
    auto m = std::make_shared<IMMessage>(me_, IMMessage::Bodies{body});
    if (ext) m->setExt(*ext);
    bool done = false;
    partnerClient_->asyncSendMessage(m, [&](const auto&, const auto&) { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; }));
    return m;
  }
  MessagePtr partnerSendsText(const QString& text, const std::optional<QJsonObject>& ext = std::nullopt) {
    return partnerSends(std::make_shared<clients::IMTextMessageBody>(text), ext);
  }

  // A message of the conversation written straight into the man's store, as if it had come earlier.
  MessagePtr stored(const QString& text, qint64 ms, bool mine = false, const std::optional<QJsonObject>& ext = std::nullopt) {
    return storedBody(std::make_shared<clients::IMTextMessageBody>(text), ms, mine, ext);
  }
  // The same for a message of any kind.
  MessagePtr storedBody(const std::shared_ptr<clients::IMMessageBody>& body, qint64 ms, bool mine = false,
                        const std::optional<QJsonObject>& ext = std::nullopt) {
    auto m = std::make_shared<IMMessage>(mine ? partnerId_ : me_, IMMessage::Bodies{body});
    m->setMessageId(QString::number(ms) + QStringLiteral("_") + QString::number(++storedSerial_));
    m->setFrom(mine ? me_ : partnerId_);
    m->setTo(mine ? partnerId_ : me_);
    m->setConversationChatter(partnerId_);
    m->setTimestamp(ms);
    m->setIsRead(true);
    m->setDeliveryState(clients::IMDeliveryState::Delivered);
    if (ext) m->setExt(*ext);
    EXPECT_TRUE(IMClient::sharedClient()->messageStore()->insert(*m));
    return m;
  }

  // The chat as the centre item opens it, its first load installed.
  std::shared_ptr<KRChatViewController> openChat() {
    KRChatManager::shareInstance()->showChatVC();
    advance(1.0);
    chat_ = std::dynamic_pointer_cast<KRChatViewController>(KRAppDelegate::topVC());
    if (chat_) settleList();
    return chat_;
  }

  // The list work asked for so far has reached the table.
  void settleList() {
    for (int i = 0; i < 3; ++i) {
      chat_->messageQueue()->sync([] {});
      drainMainQueue();
    }
    advance(0.3);
  }
  // Until the screen shows what a phone sent, with the list work settled.
  bool waitForRows(const std::function<bool()>& condition, double seconds = 5) {
    return rowsWait(condition, seconds, false);
  }
  // The same, with time moving while nothing is due (a removed card fades before the one that replaces it shows).
  bool settleUntil(const std::function<bool()>& condition, double seconds = 10) {
    return rowsWait(condition, seconds, true);
  }
  // The invitation form the date key opens on this phone; null, and a failure, when it does not open.
  std::shared_ptr<KRChatDatingViewController> openDatingForm() {
    const auto nav = chat_->navigationController();
    chat_->handleMoreDateKey();
    advance(1.0);
    auto form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
    EXPECT_NE(form, nullptr) << "the date key did not open the form";
    return form;
  }
  bool rowsWait(const std::function<bool()>& condition, double seconds, bool timeMoves) {
    const auto check = [&] {
      chat_->messageQueue()->sync([] {});
      drainMainQueue();
      return condition();
    };
    const bool ok = timeMoves ? waitUntil(check, seconds) : runUntil(check, seconds);
    settleList();
    return ok;
  }

  [[nodiscard]] std::vector<std::shared_ptr<MessageModel>> models() const {
    std::vector<std::shared_ptr<MessageModel>> out;
    for (const auto& row : chat_->dataSource()) {
      if (const auto* m = std::get_if<std::shared_ptr<MessageModel>>(&row)) out.push_back(*m);
    }
    return out;
  }
  [[nodiscard]] std::shared_ptr<MessageModel> rowOf(const QString& messageId) const {
    for (const auto& m : models()) {
      if (m->messageId() == messageId) return m;
    }
    return nullptr;
  }
  // The status of the invitation in that row; 0 without one.
  [[nodiscard]] int statusOfRow(const QString& messageId) const {
    const auto m = rowOf(messageId);
    return m && m->dating() ? m->dating()->status() : 0;
  }
  // The rows of invitations still open (pending), by message id.
  [[nodiscard]] QStringList pendingRows() const {
    QStringList out;
    for (const auto& m : models()) {
      if (m->dating() && m->dating()->status() == 1) out << m->messageId();
    }
    return out;
  }
  // The bubble of the row holding this message, the row scrolled into view first; null when no row holds it.
  [[nodiscard]] ui::View::Ptr bubbleOfRow(const QString& messageId) {
    const auto& rows = chat_->dataSource();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      const auto* m = std::get_if<std::shared_ptr<MessageModel>>(&rows[i]);
      if (!m || (*m)->messageId() != messageId) continue;
      const auto& table = chat_->tableView();
      table->scrollToRowAtIndexPath({i, 0}, ui::TableViewScrollPosition::Middle, false);
      window()->layoutIfNeeded();
      const auto cell = std::dynamic_pointer_cast<KRChatViewCell>(table->cellForRowAtIndexPath({i, 0}));
      return cell ? cell->bubbleView() : nullptr;
    }
    return nullptr;
  }
  [[nodiscard]] QStringList texts() const {
    QStringList out;
    for (const auto& m : models()) out << m->content();
    return out;
  }
  [[nodiscard]] int timeRows() const {
    int n = 0;
    for (const auto& row : chat_->dataSource()) {
      const auto* s = std::get_if<QString>(&row);
      n += s && s->startsWith(KRChatViewController::kTimePrefix) ? 1 : 0;
    }
    return n;
  }
  [[nodiscard]] bool hasStringRow(const QString& text) const {
    for (const auto& row : chat_->dataSource()) {
      if (const auto* s = std::get_if<QString>(&row); s && *s == text) return true;
    }
    return false;
  }

  // The chat server stands still (SIGSTOP) and goes on (SIGCONT), as a stalled one does.
  void pauseChatServer() {
    serverPid_ = chatServerPid();
    ASSERT_GT(serverPid_, 0) << "the chat server's process was not found";
    ASSERT_EQ(::kill(serverPid_, SIGSTOP), 0);
  }
  void resumeChatServer() {
    if (serverPid_ > 0) ::kill(serverPid_, SIGCONT);
    serverPid_ = -1;
  }
  // This program's child that runs with the chat server's configuration.
  static pid_t chatServerPid() {
    const QByteArray config = server_->configPath().toUtf8();
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool number = false;
      const pid_t pid = name.toInt(&number);
      if (!number) continue;
      QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(config)) continue;
      if (!stat.open(QIODevice::ReadOnly)) continue;
      // "pid (name) state ppid ...": the name may hold spaces, so the fields start after its last ")".
      const QByteArray fields = stat.readAll();
      const QList<QByteArray> rest = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
      if (rest.size() > 1 && rest[1].toInt() == ::getpid()) return pid;
    }
    return -1;
  }

  // The button of the invitation's card with this title, tapped.
  void tapCard(const QString& messageId, const QString& title) {
    const auto bubble = std::dynamic_pointer_cast<KRChatDatingBubbleView>(bubbleOfRow(messageId));
    ASSERT_NE(bubble, nullptr) << "no card for " << messageId.toStdString();
    bubble->layoutIfNeeded();
    for (const auto& button : {bubble->acceptButton(), bubble->refuseButton(), bubble->modifyButton()}) {
      if (!button->isHidden() && button->titleForState(ui::ControlStateNormal) == title) {
        driver().tap(button);
        return;
      }
    }
    ADD_FAILURE() << "the card shows no " << title.toStdString();
  }
  // What the card says below its fields; empty while it shows its buttons.
  QString cardText(const QString& messageId) {
    const auto bubble = std::dynamic_pointer_cast<KRChatDatingBubbleView>(bubbleOfRow(messageId));
    if (!bubble) return QStringLiteral("<no card>");
    bubble->layoutIfNeeded();
    return bubble->statusLabel()->isHidden() ? QString() : bubble->statusLabel()->text();
  }
  [[nodiscard]] int storedStatus(const QString& messageId) const {
    const auto m = IMClient::sharedClient()->messageStore()->message(messageId);
    return m ? IMMessage_Extension::datingStatus(*m).value_or(0) : 0;
  }
  // The couple's date plans on the service (what 所有约会 lists).
  [[nodiscard]] int livePlans() const {
    const auto row = standin_->database().queryOne(
        "SELECT count(*) AS n FROM records WHERE kind = 'dating' AND lovers_id = ? AND deleted = 0",
        {couple_.loversId});
    return row ? row->value(QStringLiteral("n")).toInt() : -1;
  }

  static std::shared_ptr<ui::AlertView> shownAlert() {
    const auto shown = ui::AlertView::visibleAlerts();
    return shown.empty() ? nullptr : shown.back();
  }

  inline static standin_test::ChatServer server_;
  standin::CoupleService* standin_ = nullptr;
  standin::CoupleService::Couple couple_;
  QString me_;
  QString partnerId_;
  std::shared_ptr<Home> home_;
  std::shared_ptr<KRChatViewController> chat_;
  std::shared_ptr<IMClient> partnerClient_;
  std::shared_ptr<Partner> partner_;
  int storedSerial_ = 0;
  pid_t serverPid_ = -1;
};


}  // namespace chat_screen_test
