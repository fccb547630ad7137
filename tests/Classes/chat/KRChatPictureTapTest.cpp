// A picture in the chat opens the full-screen viewer with one tap, his and hers alike, also while it is only on
// this phone (no address on the store yet); a hold still shows the message menu instead.

#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/input-bar/UIInputToolbar.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Input/TextInputCaret.h"
#include "tests/support/KeyboardDriver.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/Clock.h"

#include <QFile>

namespace {

using namespace chat_screen_test;

class KRChatPictureTapTest : public ChatScreenFixture {
 protected:
  void SetUp() override {
    ChatScreenFixture::SetUp();
    fnd::UserDefaults::standardUserDefaults()->setBool(true, KRFullImageViewer::kGuideShownKey);
  }
  // A picture kept on this phone only, as the demo phone and a picture sent from here before its upload have it.
  std::shared_ptr<clients::IMImageMessageBody> localPicture(const QString& name, double w, double h) {
    const QString path = fnd::Sandbox::temporaryPath() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(testPhoto(w, h)->jpegData(0.8));
    f.close();
    auto body = std::make_shared<clients::IMImageMessageBody>();
    body->setLocalPath(path);
    body->setThumbnailLocalPath(path);
    body->setSize({w, h});
    body->setThumbnailSize({w, h});
    body->setAttachmentDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
    body->setThumbnailDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
    return body;
  }
  std::shared_ptr<KRFullImageViewer> openViewer() const {
    const auto root = window()->rootViewController();
    for (const auto& child : root ? root->childViewControllers() : std::vector<ui::ViewController::Ptr>{}) {
      if (auto viewer = std::dynamic_pointer_cast<KRFullImageViewer>(child)) return viewer;
    }
    return nullptr;
  }
};

TEST_F(KRChatPictureTapTest, EveryPictureOfTheChatOpensTheViewerWithOneTap) {
  const qint64 now = qint64(fnd::Clock::now() * 1000);
  const auto his = storedBody(localPicture(QStringLiteral("his.jpg"), 400, 300), now - 60000, true);
  const auto hers = storedBody(localPicture(QStringLiteral("hers.jpg"), 300, 400), now - 30000, false);
  ASSERT_NE(openChat(), nullptr);
  for (const auto& m : {his, hers}) {
    SCOPED_TRACE(m->messageId().toStdString());
    const auto bubble = bubbleOfRow(m->messageId());
    ASSERT_NE(bubble, nullptr);
    driver().tap(bubble);
    advance(0.5);
    const auto viewer = openViewer();
    ASSERT_NE(viewer, nullptr) << "a tap on the picture opened nothing";
    // The viewer lies over the chat, on the window itself.
    ASSERT_NE(viewer->viewIfLoaded(), nullptr);
    EXPECT_EQ(viewer->viewIfLoaded()->superview(), window());
    viewer->dismissViewControllerWithCompletion({});
    advance(1);
    EXPECT_EQ(openViewer(), nullptr);
  }
  // A hold on a picture is the menu's, not the viewer's.
  const auto bubble = bubbleOfRow(hers->messageId());
  ASSERT_NE(bubble, nullptr);
  const ui::Point centre = bubble->convertPointToView({bubble->bounds().width() / 2, bubble->bounds().height() / 2}, nullptr);
  driver().touchDown(centre);
  advance(1.0);
  driver().touchUp(centre);
  advance(0.5);
  EXPECT_EQ(openViewer(), nullptr);
}

// She is typing when she taps a picture: her text gives up its keyboard before the viewer comes over the chat, so
// no caret blinks under the viewer as it opens, and what she typed stays.
TEST_F(KRChatPictureTapTest, APictureTappedWhileTypingTakesTheKeyboardDownUnderTheViewer) {
  const qint64 now = qint64(fnd::Clock::now() * 1000);
  const auto his = storedBody(localPicture(QStringLiteral("his.jpg"), 400, 300), now - 60000, true);
  const auto chat = openChat();
  ASSERT_NE(chat, nullptr);
  const auto input = chat->inputToolbar()->textView()->internalTextView();
  driver().tap(input);
  korrintest::KeyboardDriver keys(window());
  ASSERT_TRUE(keys.type(QStringLiteral("晚上见")));
  advance(1);
  ASSERT_TRUE(input->isFirstResponder());
  // The caret's blue in the input, dimmed as the viewer's dark comes over it.
  const auto caretPixels = [&] {
    const QImage shot = driver().screenshot();
    const double scale = shot.width() / window()->bounds().width();
    const ui::Rect r = input->convertRectToView(input->bounds(), nullptr);
    int found = 0;
    for (int y = int(r.minY() * scale); y < int(r.maxY() * scale); ++y) {
      for (int x = int(r.minX() * scale); x < int(r.maxX() * scale); ++x) {
        const QColor c = shot.pixelColor(x, y);
        found += c.blue() > 60 && c.red() < 30 && c.blue() - c.green() > 30 ? 1 : 0;
      }
    }
    return found;
  };
  const int typing = caretPixels();
  advance(ui::TextInputCaret::kPhase);
  ASSERT_GT(typing + caretPixels(), 0) << "the probe sees the caret while typing";

  const auto bubble = bubbleOfRow(his->messageId());
  ASSERT_NE(bubble, nullptr);
  driver().tap(bubble);
  ASSERT_NE(openViewer(), nullptr);
  EXPECT_FALSE(input->isFirstResponder());
  // Through the opening and on, over both phases of a blink.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(caretPixels(), 0) << "a caret under the viewer, " << i;
    advance(ui::TextInputCaret::kPhase / 2);
  }
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(chat->inputToolbar()->textView()->text(), QStringLiteral("晚上见"));
  openViewer()->dismissViewControllerWithCompletion({});
  advance(1);
}

}  // namespace
