// A picture in the chat opens the full-screen viewer with one tap, his and hers alike, also while it is only on
// this phone (no address on the store yet); a hold still shows the message menu instead.

#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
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

}  // namespace
