// Which voice message plays, and the played mark saved in the signed-in user's message store.

#include "Classes/chat/MessageReadManager.h"

#include "Classes/chat/rows/MessageModelManager.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/PendingWork.h"
#include "tests/standin/chat/ChatServer.h"
#include "tests/support/TestCase.h"
#include "tests/support/UIDriver.h"

#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"

#include <QImage>


namespace {

using clients::IMClient;
using clients::IMMessage;
using Model = MessageReadManager::Model;

class KRMessageReadManagerTest : public korrintest::TestCase {
 protected:
  static void SetUpTestSuite() {
    server_.start();
    ASSERT_TRUE(server_->registerAccount(QStringLiteral("501"), QStringLiteral("pw")));
  }
  static void TearDownTestSuite() { server_.stop(); }

  void SetUp() override {
    TestCase::SetUp();
    client_ = IMClient::create(server_.address(standin_test::ChatServer::Files::None));
    bool done = false;
    client_->login(QStringLiteral("501"), QStringLiteral("pw"), [&](const auto&) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(client_->isLoggedIn());
    manager_ = std::make_shared<MessageReadManager>();
  }
  void TearDown() override {
    bool done = false;
    client_->logoff(false, [&](const auto&) { done = true; });
    EXPECT_TRUE(runUntil([&] { return done; }));
    TestCase::TearDown();
  }

  // A received message of the partner's, as the store holds it, and its row model.
  Model received(const std::shared_ptr<clients::IMMessageBody>& body) {
    auto m = std::make_shared<IMMessage>(QStringLiteral("501"), IMMessage::Bodies{body});
    m->setMessageId(IMClient::makeMessageId());
    m->setFrom(QStringLiteral("502"));
    m->setConversationChatter(QStringLiteral("502"));
    m->setTimestamp(1700000000000);
    EXPECT_TRUE(client_->messageStore()->insert(*m));
    return MessageModelManager::modelWithMessage(m, client_);
  }
  Model voice() {
    auto body = std::make_shared<clients::IMVoiceMessageBody>();
    body->setDisplayName(QStringLiteral("voice.amr"));
    body->setDuration(3);
    return received(body);
  }
  QJsonValue storedPlayed(const Model& model) const {
    const auto stored = client_->messageStore()->message(model->messageId());
    return stored && stored->ext() ? stored->ext()->value(QStringLiteral("isPlayed")) : QJsonValue();
  }

  // Each call's completion, as (previous, current).
  std::vector<std::pair<Model, Model>> updates_;
  bool tap(const Model& model) {
    return manager_->prepareMessageAudioModel(
        model, [this](const Model& previous, const Model& current) { updates_.emplace_back(previous, current); },
        client_);
  }

  inline static standin_test::ChatServer server_;
  std::shared_ptr<IMClient> client_;
  std::shared_ptr<MessageReadManager> manager_;
};


TEST_F(KRMessageReadManagerTest, StartingOneVoiceUnmarksTheOtherAndTappingThePlayingOneStopsIt) {
  const Model a = voice();
  const Model b = voice();
  EXPECT_TRUE(tap(a));
  EXPECT_TRUE(tap(b));
  EXPECT_FALSE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  EXPECT_FALSE(tap(b));
  EXPECT_FALSE(b->isPlaying());
  EXPECT_EQ(manager_->audioMessageModel(), nullptr);
  const std::vector<std::pair<Model, Model>> expected{{nullptr, a}, {a, b}, {b, nullptr}};
  EXPECT_EQ(updates_, expected);
}

TEST_F(KRMessageReadManagerTest, TheFirstPlayIsSavedOnceAndOnlyVoiceCounts) {
  const Model a = voice();
  // The row model gave the received voice its unplayed mark.
  EXPECT_EQ(storedPlayed(a), QJsonValue(false));
  ASSERT_TRUE(tap(a));
  EXPECT_TRUE(a->isPlayed());
  EXPECT_EQ(storedPlayed(a), QJsonValue(true));
  EXPECT_EQ(a->message()->ext()->value(QStringLiteral("isPlayed")), QJsonValue(true));
  // A second play writes nothing, whatever the row holds meanwhile.
  ASSERT_TRUE(client_->messageStore()->setExt(a->messageId(), QJsonObject{{QStringLiteral("isPlayed"), false}}));
  EXPECT_FALSE(tap(a));
  EXPECT_TRUE(tap(a));
  EXPECT_EQ(storedPlayed(a), QJsonValue(false));

  // A picture neither plays nor reports.
  updates_.clear();
  const Model picture = received(std::make_shared<clients::IMImageMessageBody>());
  EXPECT_FALSE(tap(picture));
  EXPECT_TRUE(updates_.empty());
  EXPECT_EQ(manager_->audioMessageModel(), a);
}

TEST_F(KRMessageReadManagerTest, StopAnswersOnlyAVoiceThatIsPlaying) {
  EXPECT_EQ(manager_->stopMessageAudioModel(), nullptr);
  const Model a = voice();
  ASSERT_TRUE(tap(a));
  EXPECT_EQ(manager_->stopMessageAudioModel(), a);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(manager_->audioMessageModel(), nullptr);
  EXPECT_EQ(manager_->stopMessageAudioModel(), nullptr);
  // A marked voice that no longer plays is cleared without being answered.
  manager_->setAudioMessageModel(a);
  EXPECT_EQ(manager_->stopMessageAudioModel(), nullptr);
  EXPECT_EQ(manager_->audioMessageModel(), nullptr);
}

// The picture browser: pictures in hand and addresses become its photos, anything else is left out; it opens over
// the top screen at the first photo with its counter, and an empty list shows the last photos again.
class MessageReadManagerBrowserTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    host_ = std::make_shared<ui::ViewController>();
    window()->setRootViewController(host_);
    advance(0.5);
  }
  void TearDown() override {
    host_.reset();
    UITestCase::TearDown();
  }
  std::shared_ptr<KRPhotoBrowser> shown() const {
    return std::dynamic_pointer_cast<KRPhotoBrowser>(host_->presentedViewController());
  }
  void close() {
    host_->dismissViewControllerAnimated(false);
    advance(1);
  }
  std::shared_ptr<ui::ViewController> host_;
};

TEST_F(MessageReadManagerBrowserTest, ShowsPicturesAndAddressesOverTheTopScreenAndTheLastOnesAgainForNone) {
  MessageReadManager manager;
  EXPECT_TRUE(manager.photos().empty());
  QImage bitmap(120, 80, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  const auto sender = std::make_shared<ui::View>(ui::Rect{10, 10, 120, 80});
  host_->view()->addSubview(sender);
  manager.showBrowserWithImages({ui::Image::Ptr(), ui::Image::make(bitmap), QUrl(),
                                 QUrl(QStringLiteral("http://127.0.0.1:9/a.jpg"))},
                                {sender});
  advance(1);
  ASSERT_EQ(manager.photos().size(), 2u);
  EXPECT_EQ(manager.photos()[0]->tag, 1);
  EXPECT_EQ(manager.photos()[1]->photoURL(), std::optional<QUrl>(QStringLiteral("http://127.0.0.1:9/a.jpg")));
  auto browser = shown();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->mode(), KRPhotoBrowserModeView);
  EXPECT_EQ(browser->numberOfPhotos(), 2u);
  EXPECT_EQ(browser->currentPageIndex(), 0u);
  EXPECT_EQ(browser->counterLabel()->text(), "1 / 2");
  close();

  manager.showBrowserWithImages({}, {});
  advance(1);
  browser = shown();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->numberOfPhotos(), 2u);
  EXPECT_EQ(manager.photos().size(), 2u);
  close();
  // The picture at the closed port is refused; its download ends before the test does, or the program's end
  // finds it still running (a leak report when the test was the program's last).
  EXPECT_TRUE(waitUntil([] { return fnd::PendingWork::count() == 0; }));
}

}  // namespace
