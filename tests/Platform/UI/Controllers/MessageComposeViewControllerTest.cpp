#include "tests/support/UIDriver.h"

#include "Platform/UI/Controllers/MessageComposeViewController.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Window.h"

#include <QColor>

namespace {

using namespace ui;

class Listener final : public MessageComposeViewControllerDelegate {
 public:
  void didFinishWithResult(MessageComposeViewController& controller, MessageComposeResult result) override {
    results.push_back(result);
    controller.dismissViewControllerAnimated(true);
  }
  std::vector<MessageComposeResult> results;
};

class MessageComposeViewControllerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    MessageComposeViewController::resetForTests();
    root = std::make_shared<ViewController>();
    window()->setRootViewController(root);
    advance(0.1);
  }
  void TearDown() override {
    MessageComposeViewController::resetForTests();
    korrintest::UITestCase::TearDown();
  }

  std::shared_ptr<MessageComposeViewController> present(const QString& body) {
    auto composer = std::make_shared<MessageComposeViewController>();
    composer->setBody(body);
    composer->setRecipients({QStringLiteral("10086")});
    composer->setMessageComposeDelegate(listener);
    root->presentViewController(composer, true);
    advance(1.0);
    return composer;
  }

  std::shared_ptr<ViewController> root;
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(MessageComposeViewControllerTest, CanSendIsScriptedAndOnByDefault) {
  EXPECT_TRUE(MessageComposeViewController::canSendText());
  MessageComposeViewController::setCanSendText(false);
  EXPECT_FALSE(MessageComposeViewController::canSendText());
  MessageComposeViewController::resetForTests();
  EXPECT_TRUE(MessageComposeViewController::canSendText());
}

TEST_F(MessageComposeViewControllerTest, TapsGiveEachResultOnceAndRecordTheMessage) {
  const struct {
    bool tapSend;
    std::optional<MessageComposeResult> outcome;
    MessageComposeResult expected;
  } rows[] = {
      {false, std::nullopt, MessageComposeResult::Cancelled},
      {true, std::nullopt, MessageComposeResult::Sent},
      {true, MessageComposeResult::Failed, MessageComposeResult::Failed},
  };
  size_t n = 0;
  for (const auto& row : rows) {
    if (row.outcome) MessageComposeViewController::setSendOutcome(*row.outcome);
    auto composer = present(QStringLiteral("亲爱的 %1").arg(n));
    ASSERT_EQ(root->presentedViewController(), composer);
    EXPECT_EQ(composer->bodyLabel()->text(), QStringLiteral("亲爱的 %1").arg(n));
    EXPECT_EQ(composer->cancelButton()->titleForState(ControlStateNormal), QStringLiteral("取消"));
    EXPECT_EQ(composer->sendButton()->titleForState(ControlStateNormal), QStringLiteral("发送"));
    driver().tap(row.tapSend ? composer->sendButton() : composer->cancelButton());
    // A second tap while it leaves changes nothing.
    composer->finishWithResult(MessageComposeResult::Sent);
    advance(1.0);
    ++n;
    ASSERT_EQ(listener->results.size(), n);
    EXPECT_EQ(listener->results.back(), row.expected);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    ASSERT_EQ(MessageComposeViewController::records().size(), n);
    EXPECT_EQ(MessageComposeViewController::records().back().body, QStringLiteral("亲爱的 %1").arg(n - 1));
    EXPECT_EQ(MessageComposeViewController::records().back().recipients, QStringList{QStringLiteral("10086")});
    EXPECT_EQ(MessageComposeViewController::records().back().result, row.expected);
  }
}

TEST_F(MessageComposeViewControllerTest, AQueuedAnswerFinishesTheNextComposerAfterItAppears) {
  MessageComposeViewController::queueAnswer(MessageComposeResult::Failed);
  auto composer = std::make_shared<MessageComposeViewController>();
  composer->setBody(QStringLiteral("hi"));
  composer->setMessageComposeDelegate(listener);
  root->presentViewController(composer, true);
  EXPECT_TRUE(listener->results.empty());  // never inside the call
  advance(2.0);
  ASSERT_EQ(listener->results.size(), 1u);
  EXPECT_EQ(listener->results[0], MessageComposeResult::Failed);
  // The queue is spent: the next one waits for the user.
  auto next = present(QStringLiteral("again"));
  EXPECT_FALSE(next->isFinished());
  EXPECT_EQ(listener->results.size(), 1u);
}

TEST_F(MessageComposeViewControllerTest, AGoneDelegateIsNotCalled) {
  auto composer = present(QStringLiteral("x"));
  listener.reset();
  driver().tap(composer->sendButton());
  EXPECT_EQ(MessageComposeViewController::records().size(), 1u);
}

TEST_F(MessageComposeViewControllerTest, ScreenshotShowsAWhiteComposerWithItsBody) {
  auto composer = present(QStringLiteral("亲爱的，我刚下载了“云笺集”"));
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("composer.png")));
  ASSERT_FALSE(shot.isNull());
  // White away from text; the body's glyphs darken its frame.
  EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() - 20)), QColor(Qt::white));
  const double s = shot.width() / 375.0;
  const auto f = composer->bodyLabel()->frame();
  bool dark = false;
  for (int y = int(f.origin.y * s); y < int((f.origin.y + f.size.height) * s) && !dark; ++y) {
    for (int x = int(f.origin.x * s); x < int((f.origin.x + 60) * s) && !dark; ++x) {
      dark = QColor(shot.pixel(x, y)).lightness() < 128;
    }
  }
  EXPECT_TRUE(dark);
}

}  // namespace
