// Both phones running the program: his is this process; hers is a child process (this program run again as her
// phone, on a data folder of its own, against this process's couple stand-in and chat server).
// - Killed between its answer to an invitation and the end of its send, the chat server stalled meanwhile (SIGKILL,
//   then started again on the same folder): whatever she had answered (接受, 拒绝, or 取消 of her own invitation
//   crossing his 接受), both phones and the couple service end with one outcome, and her card offers no second one.
// - Killed while the couple service held the date plan her 接受 asked for (stored once the service went on): her
//   start takes that plan, and no second one is made.
// - Two changes (修改) of one invitation that crossed: one invitation stays open on both phones, and the person
//   whose change did not stand is told on the form, with their words kept.
// - An answer (接受, 拒绝) crossed with her change (修改): her change stands on both phones, no plan is left, and
//   both are told.

#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/dates/KRDatingViewController.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace chat_screen_test;

const char* const kPhoneEnv = "KORRIN_TEST_OTHER_PHONE";
const char* const kPhoneTest = "KRChatOtherPhone.DISABLED_HerPhone";

QJsonObject invitationContent(const QString& place) {
  return {{"theme", "2"},
          {"time", qint64(std::floor(fnd::Clock::now())) + 7200},
          {"place", place},
          {"content", "亲爱的，约吧!"},
          {"status", 1}};
}

// The form's 完成 on this phone's open chat with a date two hours on.
void finishForm(KRChatViewController& chat, KRChatDatingViewController& form, const QString& place) {
  auto dating = std::make_shared<DatingModel>();
  const QJsonObject c = invitationContent(place);
  dating->setTheme(c.value("theme"));
  dating->setDating_time(c.value("time"));
  dating->setAddress(c.value("place"));
  dating->setRemark(c.value("content"));
  chat.chatDatingViewController(form, dating);
  (void)chat.navigationController()->popViewControllerAnimated(false);
}

// This program's own invitation most recently sent, once the chat server took it.
MessagePtr ownInvitationSent() {
  const auto store = IMClient::sharedClient()->messageStore();
  const auto chatter = KRUserInfo::shareInfo()->other() ? KRUserInfo::shareInfo()->other()->id().toVariant().toString() : QString();
  const auto conversation = IMClient::sharedClient()->conversationForChatter(chatter);
  const auto pending = conversation ? IMConversation_Extension::loadLastUnhandleDatingMessage(*conversation) : nullptr;
  if (!pending || pending->from() != KRUserInfo::shareInfo()->me()->id().toVariant().toString()) return nullptr;
  const auto stored = store->message(pending->messageId());
  return stored && stored->deliveryState() == clients::IMDeliveryState::Delivered ? stored : nullptr;
}

// The place a form shown over the chat holds when the chat says the partner's crossed change stood: what the
// person had written; empty when no such form is asked about.
QString formToldOfCrossedChange(const KRChatViewController& chat) {
  const auto shown = ui::AlertView::visibleAlerts();
  if (shown.empty() || shown.back()->title() != QStringLiteral("Ta 同时修改了这个约会邀请")) return {};
  const auto nav = chat.navigationController();
  const auto form = nav ? std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController()) : nullptr;
  return form ? form->timePlaceCell()->address() : QString();
}

// The chat's stack with 所有约会 pushed on it, once the service's month came: the plans it lists at this place.
int listedAt(const KRChatViewController& chat, const QString& place,
             const std::function<bool(const std::function<bool()>&)>& wait) {
  const auto nav = chat.navigationController();
  if (!nav) return -1;
  auto list = std::make_shared<KRDatingViewController>();
  nav->pushViewController(list, false);
  if (!wait([&] { return !list->datingCountLabel()->text().isEmpty(); })) return -1;
  return int(std::count_if(list->datings().begin(), list->datings().end(),
                           [&](const auto& plan) { return plan->address().toString() == place; }));
}

// Heard the end of a login's offline hand-over, and what came after it.
struct HandOver final : clients::IMClientDelegate {
  bool done = false;
  int invitations = 0;
  int answers = 0;
  void didFinishedReceiveOfflineCmdMessages(const Messages& m) override {
    done = true;
    for (const auto& c : m) answers += IMMessage_Extension::commandAction(*c) == IMMessage_Extension::kDatingCommand;
  }
  void didReceiveMessage(const Message& m) override { invitations += IMMessage_Extension::messageCustomType(*m) == 2; }
  void didReceiveCmdMessage(const Message& m) override {
    answers += IMMessage_Extension::commandAction(*m) == IMMessage_Extension::kDatingCommand;
  }
};

// ---- her phone, as the child process runs it

class KRChatOtherPhone : public ChatScreenFixture {
 protected:
  // Her phone runs against the servers of the process that started it.
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}

  void SetUp() override {
    korrintest::UITestCase::SetUp();
    params_ = QJsonDocument::fromJson(qgetenv(kPhoneEnv)).object();
    ASSERT_FALSE(params_.isEmpty()) << "run only by KRChatKilledAnswerTest, as the other phone";
    fnd::Sandbox::setRoot(params_.value("root").toString());
    fnd::Clock::useVirtual(params_.value("now").toDouble());
    KRAppConfiguration::overrideSection(QStringLiteral("couple_service"),
                                        QJsonObject{{QStringLiteral("hosts"), QJsonArray{params_.value("standin")}}});
    KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    fnd::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("everCreateChatDating"));
    me_ = params_.value("me").toString();
    partnerId_ = params_.value("other").toString();
    auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(
        QJsonObject{{"id", me_.toLongLong()}, {"gender", 2}, {"email", "her@korrin.test"}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", partnerId_.toLongLong()}, {"gender", 1}, {"nickname", "阿树"}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", params_.value("lovers").toInteger()}}));
    info->setAccess_token(params_.value("token").toString());
    clients::IMServer server;
    server.host = params_.value("chatHost").toString();
    server.port = params_.value("chatPort").toInt();
    server.domain = params_.value("chatDomain").toString();
    server.requireTls = false;
    IMClient::sharedClient()->setServer(server);
    IMClient::sharedClient()->setIsAutoLoginEnabled(false);
    IMClient::sharedClient()->addDelegate(handOver_);
    // The session first, so that it takes the login's hand-over as the program's own start does.
    KRChatManager::shareInstance()->run();
    ASSERT_TRUE(login(IMClient::sharedClient(), me_, params_.value("password").toString()));
    home_ = std::make_shared<Home>();
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(home_));
    advance(0.5);
  }
  void TearDown() override {
    IMClient::sharedClient()->removeDelegate(handOver_);
    ChatScreenFixture::TearDown();
  }

  [[nodiscard]] QString toldOnForm() const { return formToldOfCrossedChange(*chat_); }
  int datesListed(const QString& place) {
    return listedAt(*chat_, place, [](const std::function<bool()>& c) { return waitUntil(c, 20); });
  }

  static void say(const QString& line) {
    std::fprintf(stdout, "phone: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
  }
  // Until the starting process puts the go file in her folder.
  bool waitForGo() {
    const QString go = params_.value("root").toString() + QStringLiteral("/go");
    return runUntil([&] { return QFile::exists(go); }, 60);
  }

  QJsonObject params_;
  std::shared_ptr<HandOver> handOver_ = std::make_shared<HandOver>();
};

TEST_F(KRChatOtherPhone, DISABLED_HerPhone) {
  const QString action = params_.value("action").toString();
  const QString id = params_.value("id").toString();
  ASSERT_TRUE(runUntil([&] { return handOver_->done; }, 20)) << "no offline hand-over at login";
  if (action == QStringLiteral("look")) {
    // What the start completes (the command again, the plan) is done before she looks.
    const auto conversation = IMClient::sharedClient()->conversationForChatter(partnerId_);
    ASSERT_TRUE(conversation);
    const bool completed =
        waitUntil([&] { return IMConversation_Extension::invitationsOwingAnswers(*conversation).empty(); }, 20);
    for (const auto& owing : IMConversation_Extension::invitationsOwingAnswers(*conversation)) {
      ADD_FAILURE() << "still owed: " << QJsonDocument(*owing->ext()).toJson().toStdString();
    }
    ASSERT_TRUE(completed);
    advance(1.0);
    ASSERT_NE(openChat(), nullptr);
    ASSERT_TRUE(settleUntil([&] { return rowOf(id) != nullptr; }));
    say(QStringLiteral("status %1").arg(storedStatus(id)));
    say(QStringLiteral("card %1").arg(cardText(id)));
    // An acceptance made a plan: how often 所有约会 lists its place.
    if (storedStatus(id) == IMMessage_Extension::Accepted) {
      const auto content = MessageModelManager::contentOf(*IMClient::sharedClient()->messageStore()->message(id));
      say(QStringLiteral("dates %1").arg(datesListed(content.value_or(QJsonObject()).value("place").toString())));
    }
    return;
  }
  ASSERT_NE(openChat(), nullptr);
  QString target = id;
  if (action == QStringLiteral("modify")) {
    ASSERT_TRUE(settleUntil([&] { return statusOfRow(target) == 1; }, 20));
    say(QStringLiteral("ready"));
    ASSERT_TRUE(waitForGo());
    handOver_->invitations = 0;
    const auto nav = chat_->navigationController();
    tapCard(target, QStringLiteral("修改"));
    advance(1.0);
    const auto form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
    ASSERT_NE(form, nullptr);
    finishForm(*chat_, *form, QStringLiteral("她的书店"));
    // Her change goes once the old card has faded.
    ASSERT_TRUE(settleUntil([&] { return rowOf(target) == nullptr && pendingRows().size() == 1; }));
    say(QStringLiteral("answered"));
    const QString look = params_.value("root").toString() + QStringLiteral("/look");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(look); }, 60));
    // His change, crossed with hers, has come.
    ASSERT_TRUE(waitUntil([&] { return handOver_->invitations > 0; }, 20));
    ASSERT_TRUE(settleUntil([&] { return pendingRows().size() == 1; }, 10)) << pendingRows().size();
    say(QStringLiteral("pending %1").arg(pendingRows().front()));
    say(QStringLiteral("told %1").arg(toldOnForm()));
    return;
  }
  if (action == QStringLiteral("inviteAndChange")) {
    // She invites, and changes her invitation (修改) at the go; then says what her chat shows once his answer came.
    const auto form = openDatingForm();
    ASSERT_NE(form, nullptr);
    finishForm(*chat_, *form, QStringLiteral("河堤"));
    MessagePtr sent;
    ASSERT_TRUE(settleUntil([&] { return (sent = ownInvitationSent()) != nullptr; }, 20));
    target = sent->messageId();
    ASSERT_TRUE(settleUntil([&] { return statusOfRow(target) == 1; }));
    say(QStringLiteral("invited %1").arg(target));
    ASSERT_TRUE(waitForGo());
    handOver_->answers = 0;
    const auto nav = chat_->navigationController();
    tapCard(target, QStringLiteral("修改"));
    advance(1.0);
    const auto change = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
    ASSERT_NE(change, nullptr);
    finishForm(*chat_, *change, QStringLiteral("她的书店"));
    ASSERT_TRUE(settleUntil([&] { return rowOf(target) == nullptr && pendingRows().size() == 1; }));
    say(QStringLiteral("answered"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(params_.value("root").toString() + QStringLiteral("/look")); }, 60));
    ASSERT_TRUE(waitUntil([&] { return handOver_->answers > 0; }, 20));
    const auto tips = [&] {
      QStringList out;
      for (const auto& row : chat_->dataSource()) {
        const auto* text = std::get_if<QString>(&row);
        if (text && !text->startsWith(KRChatViewController::kTimePrefix)) out << *text;
      }
      return out;
    };
    (void)settleUntil([&] { return tips().size() > 0; }, 5);
    const auto conversation = IMClient::sharedClient()->conversationForChatter(partnerId_);
    const auto open = conversation ? IMConversation_Extension::loadLastUnhandleDatingMessage(*conversation) : nullptr;
    say(QStringLiteral("pending %1 %2").arg(pendingRows().join(u','), open ? open->messageId() : QString()));
    say(QStringLiteral("tips %1").arg(tips().join(u'|')));
    return;
  }
  if (action == QStringLiteral("invite")) {
    const auto form = openDatingForm();
    ASSERT_NE(form, nullptr);
    finishForm(*chat_, *form, QStringLiteral("河堤"));
    MessagePtr sent;
    ASSERT_TRUE(settleUntil([&] { return (sent = ownInvitationSent()) != nullptr; }, 20));
    target = sent->messageId();
    ASSERT_TRUE(settleUntil([&] { return statusOfRow(target) == 1; }));
    say(QStringLiteral("invited %1").arg(target));
  } else {
    ASSERT_TRUE(settleUntil([&] { return statusOfRow(target) == 1; }, 20));
    say(QStringLiteral("ready"));
  }
  ASSERT_TRUE(waitForGo());
  const QString title = action == QStringLiteral("accept")   ? QStringLiteral("接受")
                        : action == QStringLiteral("refuse") ? QStringLiteral("拒绝")
                                                              : QStringLiteral("取消");
  tapCard(target, title);
  say(QStringLiteral("answered"));
  // Its send waits for the stalled server until the starting process kills it.
  (void)runUntil([] { return false; }, 120);
}

// ---- his phone, which starts hers

class KRChatKilledAnswerTest : public ChatScreenFixture {
 protected:
  void SetUp() override {
    ChatScreenFixture::SetUp();
    fnd::UserDefaults::standardUserDefaults()->setBool(true, QStringLiteral("everCreateChatDating"));
  }
  void TearDown() override {
    if (her_ && her_->state() != QProcess::NotRunning) {
      her_->kill();
      her_->waitForFinished(5000);
    }
    ChatScreenFixture::TearDown();
  }

  // Her phone started on her folder to do one thing.
  void startHer(const QString& action, const QString& id = {}) {
    for (const char* name : {"go", "look"}) QFile::remove(folder_.path() + u'/' + QLatin1String(name));
    const auto tokens = standin_->issueTokens(couple_.femaleId);
    const auto chat = serverInfo();
    const QJsonObject params{
        {"root", folder_.path()},
        {"now", fnd::Clock::now()},
        {"standin", standin_->hostAndPort()},
        {"me", partnerId_},
        {"other", me_},
        {"lovers", couple_.loversId},
        {"token", tokens.accessToken},
        {"password", standin::CoupleService::chatLoginPassword(imPwd(couple_.femaleId))},
        {"chatHost", chat.host},
        {"chatPort", chat.port},
        {"chatDomain", chat.domain},
        {"action", action},
        {"id", id},
    };
    her_ = std::make_unique<QProcess>();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kPhoneEnv), QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
    // Under ctest this program runs as one shard of several; her phone is one case, run whole.
    for (const char* sharding : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"}) {
      env.remove(QString::fromLatin1(sharding));
    }
    her_->setProcessEnvironment(env);
    her_->setProcessChannelMode(QProcess::SeparateChannels);
    output_.clear();
    her_->start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(kPhoneTest),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(her_->waitForStarted(10000));
  }
  // What her phone said after "phone: <word> ", once it said it; nothing when it did not within the time.
  std::optional<QString> herSays(const QString& word, double seconds = 60) {
    const QString prefix = QStringLiteral("phone: ") + word;
    std::optional<QString> said;
    (void)runUntil(
        [&] {
          output_ += QString::fromUtf8(her_->readAllStandardOutput());
          for (const QString& line : output_.split(u'\n')) {
            if (line.startsWith(prefix)) {
              said = line.mid(prefix.size()).trimmed();
              return true;
            }
          }
          return her_->state() == QProcess::NotRunning;
        },
        seconds);
    if (!said) ADD_FAILURE() << "her phone did not say " << word.toStdString() << ":\n" << output_.toStdString()
                             << her_->readAllStandardError().toStdString();
    return said;
  }
  void go(const QString& name = QStringLiteral("go")) {
    QFile file(folder_.path() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Her process killed while its send waits for the stalled server, `after` seconds (real) after her answer.
  void killHerAfter(double after) {
    const QDeadlineTimer wait(qint64(after * 1000));
    while (!wait.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(::kill(her_->processId(), SIGKILL), 0);
    ASSERT_TRUE(her_->waitForFinished(10000));
  }
  // Her phone started again: the invitation's status in her store and what her card says.
  std::pair<int, QString> herOutcome(const QString& id) {
    startHer(QStringLiteral("look"), id);
    const auto status = herSays(QStringLiteral("status"));
    const auto card = herSays(QStringLiteral("card"));
    her_->waitForFinished(30000);
    EXPECT_EQ(her_->exitCode(), 0) << output_.toStdString();
    return {status ? status->toInt() : -1, card.value_or(QString())};
  }
  // His invitation through the date key and the form, once the server took it.
  QString heInvites(const QString& place) {
    const auto form = openDatingForm();
    if (!form) return {};
    finishForm(*chat_, *form, place);
    MessagePtr sent;
    EXPECT_TRUE(settleUntil([&] { return (sent = ownInvitationSent()) != nullptr; }, 10));
    return sent ? sent->messageId() : QString();
  }

  int datesListed(const QString& place) {
    return listedAt(*chat_, place, [](const std::function<bool()>& c) { return waitUntil(c, 20); });
  }

  QTemporaryDir folder_;
  std::unique_ptr<QProcess> her_;
  QString output_;
};

// She taps 接受 or 拒绝 on his invitation while the chat server stands still and her phone is killed a second
// later; the server goes on and her phone starts again. Both phones show her answer, 接受 made one date plan,
// and her card offers no second answer.
TEST_F(KRChatKilledAnswerTest, AnAnswerWhosePhoneWasKilledBeforeItsSendEndsTheSameOnBothPhones) {
  ASSERT_NE(openChat(), nullptr);
  struct Case {
    const char* action;
    int status;
    const char* card;
    int plans;
  };
  const Case cases[] = {
      {"accept", IMMessage_Extension::Accepted, "愉快地达成一致!", 1},
      {"refuse", IMMessage_Extension::Refused, "好伤心~未达成一致", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const int plans = livePlans();
    const QString id = heInvites(QStringLiteral("河边"));
    ASSERT_FALSE(id.isEmpty());
    startHer(QString::fromLatin1(c.action), id);
    ASSERT_TRUE(herSays(QStringLiteral("ready")));
    pauseChatServer();
    go();
    ASSERT_TRUE(herSays(QStringLiteral("answered")));
    killHerAfter(1.0);
    resumeChatServer();

    const auto [herStatus, herCard] = herOutcome(id);
    ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == c.status; }, 10)) << statusOfRow(id);
    EXPECT_EQ(herStatus, c.status);
    EXPECT_EQ(herCard, QString::fromUtf8(c.card));
    EXPECT_EQ(storedStatus(id), c.status);
    EXPECT_EQ(cardText(id), QString::fromUtf8(c.card));
    EXPECT_EQ(livePlans(), plans + c.plans);
  }
}

// She taps 接受 on his invitation while the couple service holds the plan's request; her phone is killed, the
// service goes on and stores the plan, and her phone starts again. Her start finds that plan instead of making a
// second: one plan on the service, listed once in 所有约会 on both phones.
TEST_F(KRChatKilledAnswerTest, AnAcceptanceKilledWhileTheServiceHeldItsPlanMakesOnePlan) {
  ASSERT_NE(openChat(), nullptr);
  auto& service = standin_->service();
  const QString plans = QStringLiteral("/api/v2/user/%1/dating/").arg(partnerId_);
  const int before = livePlans();
  const QString id = heInvites(QStringLiteral("河边"));
  ASSERT_FALSE(id.isEmpty());
  startHer(QStringLiteral("accept"), id);
  ASSERT_TRUE(herSays(QStringLiteral("ready")));
  service.injectFault(standin::Fault::hold(plans, QStringLiteral("POST")));
  go();
  ASSERT_TRUE(herSays(QStringLiteral("answered")));
  ASSERT_TRUE(runUntil([&] { return service.heldRequests() == 1; }, 30));
  killHerAfter(0);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return livePlans() == before + 1; }, 10));

  const auto [herStatus, herCard] = herOutcome(id);
  const auto herDates = herSays(QStringLiteral("dates"));
  EXPECT_EQ(herStatus, IMMessage_Extension::Accepted);
  EXPECT_EQ(herCard, QStringLiteral("愉快地达成一致!"));
  EXPECT_EQ(herDates, QStringLiteral("1"));
  EXPECT_EQ(livePlans(), before + 1);
  const auto calls = service.calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [&](const auto& c) { return c.method == QStringLiteral("POST") && c.path == plans; }),
            1);
  ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == IMMessage_Extension::Accepted; }, 10)) << statusOfRow(id);
  EXPECT_EQ(cardText(id), QStringLiteral("愉快地达成一致!"));
  EXPECT_EQ(datesListed(QStringLiteral("河边")), 1);
}

// She invites and taps 取消 as he taps 接受, the chat server standing still; her phone is killed shortly after.
// Her 取消 holds on both phones, and no date plan is left.
TEST_F(KRChatKilledAnswerTest, AWithdrawalWhosePhoneWasKilledBeforeItsSendHoldsOverHisAcceptance) {
  ASSERT_NE(openChat(), nullptr);
  const int plans = livePlans();
  startHer(QStringLiteral("invite"));
  const auto invited = herSays(QStringLiteral("invited"));
  ASSERT_TRUE(invited);
  const QString id = *invited;
  ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == 1; }, 10));
  pauseChatServer();
  tapCard(id, QStringLiteral("接受"));
  go();
  ASSERT_TRUE(herSays(QStringLiteral("answered")));
  killHerAfter(0.7);
  resumeChatServer();

  ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == IMMessage_Extension::Withdrawn; }, 10)) << statusOfRow(id);
  const auto [herStatus, herCard] = herOutcome(id);
  EXPECT_EQ(herStatus, IMMessage_Extension::Withdrawn);
  EXPECT_EQ(herCard, QStringLiteral("你已取消，Ta 的接受未生效"));
  EXPECT_EQ(storedStatus(id), IMMessage_Extension::Withdrawn);
  EXPECT_EQ(cardText(id), QStringLiteral("该约会邀请已经失效"));
  ASSERT_TRUE(settleUntil([&] { return livePlans() == plans; }, 10));
}

// ---- two changes of one invitation

class KRChatCrossedChangesTest : public KRChatKilledAnswerTest {};

// He invites; she changes the place and he changes it too, both ✓ while the chat server stands still. One
// invitation stays open, the same on both phones, and the one whose change did not stand is told on the form,
// which holds their words.
TEST_F(KRChatCrossedChangesTest, TwoChangesThatCrossedLeaveOneOpenInvitationAndTellTheOneWhoseChangeDidNotStand) {
  ASSERT_NE(openChat(), nullptr);
  const QString id = heInvites(QStringLiteral("河边"));
  ASSERT_FALSE(id.isEmpty());
  startHer(QStringLiteral("modify"), id);
  ASSERT_TRUE(herSays(QStringLiteral("ready")));
  pauseChatServer();
  go();
  ASSERT_TRUE(herSays(QStringLiteral("answered")));
  const auto nav = chat_->navigationController();
  tapCard(id, QStringLiteral("修改"));
  advance(1.0);
  const auto form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
  ASSERT_NE(form, nullptr);
  finishForm(*chat_, *form, QStringLiteral("他的公园"));
  ASSERT_TRUE(settleUntil([&] { return rowOf(id) == nullptr && pendingRows().size() == 1; }));
  resumeChatServer();

  // Each phone hears the other's change; one of the two stands on both.
  go(QStringLiteral("look"));
  const auto hers = herSays(QStringLiteral("pending"));
  const auto herTold = herSays(QStringLiteral("told"));
  ASSERT_TRUE(hers && herTold);
  (void)settleUntil([&] { return pendingRows() == QStringList{*hers} && !formToldOfCrossedChange(*chat_).isEmpty(); }, 3);
  EXPECT_EQ(pendingRows(), QStringList{*hers});
  EXPECT_EQ(IMConversation_Extension::loadLastUnhandleDatingMessage(*IMClient::sharedClient()->conversationForChatter(partnerId_))->messageId(), *hers);
  const QString hisTold = formToldOfCrossedChange(*chat_);
  // Exactly one was told, on the form, with their own words.
  EXPECT_NE(hisTold.isEmpty(), herTold->isEmpty()) << "his: " << hisTold.toStdString() << ", hers: " << herTold->toStdString();
  if (!hisTold.isEmpty()) EXPECT_EQ(hisTold, QStringLiteral("他的公园"));
  if (!herTold->isEmpty()) EXPECT_EQ(*herTold, QStringLiteral("她的书店"));
  her_->waitForFinished(30000);
  EXPECT_EQ(her_->exitCode(), 0) << output_.toStdString();
}

// She invites; he taps 接受 (or 拒绝) as she changes her invitation, both while the chat server stands still: his
// answer sent first, or hers. Her change stands as the one open invitation on both phones, no date plan is left on
// the couple service, and each is told in a tip: he that she changed it and his answer did not stand, she that he
// had answered the invitation as it was before her change.
TEST_F(KRChatCrossedChangesTest, AnAnswerCrossedWithHerChangeLeavesHerChangeOpenAndTellsBoth) {
  ASSERT_NE(openChat(), nullptr);
  const int plans = livePlans();
  struct Case {
    const char* button;
    bool hisFirst;
    const char* toldHim;
    const char* toldHer;
  };
  const Case cases[] = {
      {"接受", true, "Ta 同时修改了这个约会邀请，你的接受没有生效", "Ta 接受了修改前的约会邀请，以你的修改为准"},
      {"拒绝", false, "Ta 同时修改了这个约会邀请，你的拒绝没有生效", "Ta 拒绝了修改前的约会邀请，以你的修改为准"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    startHer(QStringLiteral("inviteAndChange"));
    const auto invited = herSays(QStringLiteral("invited"));
    ASSERT_TRUE(invited);
    const QString id = *invited;
    ASSERT_TRUE(settleUntil([&] { return statusOfRow(id) == 1; }, 10));
    pauseChatServer();
    if (c.hisFirst) {
      tapCard(id, QString::fromUtf8(c.button));
      go();
      ASSERT_TRUE(herSays(QStringLiteral("answered")));
    } else {
      go();
      ASSERT_TRUE(herSays(QStringLiteral("answered")));
      tapCard(id, QString::fromUtf8(c.button));
    }
    resumeChatServer();
    go(QStringLiteral("look"));
    const auto herPending = herSays(QStringLiteral("pending"));
    const auto herTips = herSays(QStringLiteral("tips"));
    ASSERT_TRUE(herPending && herTips);
    her_->waitForFinished(30000);
    EXPECT_EQ(her_->exitCode(), 0) << output_.toStdString();

    // Her change, the same on both phones, in the rows and in each store.
    const QStringList hers = herPending->split(u' ');
    ASSERT_EQ(hers.size(), 2);
    const QString toldHim = QString::fromUtf8(c.toldHim);
    EXPECT_TRUE(settleUntil([&] { return pendingRows() == QStringList{hers[1]} && hasStringRow(toldHim); }, 10))
        << pendingRows().join(u',').toStdString();
    EXPECT_EQ(hers[0], hers[1]);
    EXPECT_NE(hers[1], id);
    EXPECT_EQ(rowOf(id), nullptr);
    EXPECT_EQ(IMClient::sharedClient()->messageStore()->message(id), nullptr);
    EXPECT_EQ(storedStatus(hers[1]), 1);
    EXPECT_TRUE(hasStringRow(toldHim));
    EXPECT_TRUE(herTips->split(u'|').contains(QString::fromUtf8(c.toldHer))) << herTips->toStdString();
    EXPECT_TRUE(settleUntil([&] { return livePlans() == plans; }, 10)) << livePlans();

    // He declines her change, so that the next invitation starts with none open.
    tapCard(hers[1], QStringLiteral("拒绝"));
    ASSERT_TRUE(settleUntil([&] { return statusOfRow(hers[1]) == 3; }, 10));
  }
  EXPECT_EQ(livePlans(), plans);
}

// Her change comes while his form for the same invitation is open: his ✓ sends nothing yet, keeps the form with
// his words and asks, naming her time and place; "仍然修改" sends his change in place of hers.
TEST_F(KRChatCrossedChangesTest, AChangeSavedAfterThePartnersChangeArrivedAsksBeforeReplacingIt) {
  const auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const QString id = heInvites(QStringLiteral("河边"));
  ASSERT_FALSE(id.isEmpty());
  const auto nav = chat_->navigationController();
  tapCard(id, QStringLiteral("修改"));
  advance(1.0);
  const auto form = std::dynamic_pointer_cast<KRChatDatingViewController>(nav->topViewController());
  ASSERT_NE(form, nullptr);
  QJsonObject ext{{"type", 2}, {"content", invitationContent(QStringLiteral("她的书店"))}};
  ext.insert("replacedId", IMMessage_Extension::briefMessageid(*IMClient::sharedClient()->messageStore()->message(id)).value_or(QString()));
  const auto hers = partnerSendsText(QString(), ext);
  ASSERT_TRUE(settleUntil([&] { return rowOf(hers->messageId()) != nullptr && rowOf(id) == nullptr; }));

  const auto received = partner->received.size();
  form->timePlaceCell()->setAddress(QStringLiteral("他的公园"));
  form->timePlaceCell()->addressTextField()->setText(QStringLiteral("他的公园"));
  form->commit();
  advance(1.0);
  ASSERT_NE(shownAlert(), nullptr);
  EXPECT_EQ(shownAlert()->title(), QStringLiteral("Ta 刚刚修改过这个约会邀请"));
  EXPECT_TRUE(shownAlert()->message().contains(QStringLiteral("她的书店"))) << shownAlert()->message().toStdString();
  EXPECT_EQ(nav->topViewController(), form);
  EXPECT_EQ(partner->received.size(), received);

  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("仍然修改")));
  ASSERT_TRUE(waitUntil([&] { return partner->received.size() > received; }, 10));
  const auto mine = partner->received.back();
  EXPECT_EQ(mine->ext()->value("replacedId").toString(), IMMessage_Extension::briefMessageid(*hers).value_or(QString()));
  ASSERT_TRUE(settleUntil([&] { return pendingRows() == QStringList{mine->messageId()}; }));
  EXPECT_NE(nav->topViewController(), form);
}

}  // namespace
