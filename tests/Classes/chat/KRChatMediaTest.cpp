// The chat screen's media by touch: her picture, video and voice tapped in the conversation (the viewer, the
// movie player, playback to its end), and the talk button with the microphone allowed or refused.

#include "tests/Classes/chat/ChatScreenFixture.h"
#include "tests/Platform/Media/VideoFixtures.h"

#include "Classes/chat/rows/KRChatAudioBubbleView.h"
#include "Classes/chat/rows/KRChatImageBubbleView.h"
#include "Classes/chat/rows/KRChatVideoBubbleView.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/media/video/KRVideoRecordViewController.h"
#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/shell/services/Tools.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/Microphone.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QFile>

namespace {

using namespace chat_screen_test;

class KRChatMediaTest : public ChatScreenFixture {
 protected:
  void SetUp() override {
    ChatScreenFixture::SetUp();
    output_ = std::make_shared<media::ScriptedAudioOutput>();
    media::AudioOutput::setCurrent(output_);
    media::Microphone::shared().setSource(media::Microphone::tone(440, 0.5));
    // The viewer's first-time guide is another screen's matter.
    fnd::UserDefaults::standardUserDefaults()->setBool(true, KRFullImageViewer::kGuideShownKey);
  }
  void TearDown() override {
    media::AudioSession::shared().setRecordPermission(media::RecordPermission::Undetermined);
    ChatScreenFixture::TearDown();
    media::AudioOutput::setCurrent(nullptr);
  }

  static QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = fnd::Sandbox::temporaryPath() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // A real voice her phone recorded from the microphone.
  std::shared_ptr<clients::IMVoiceMessageBody> herRecording(double seconds) {
    const auto device = partnerClient_->deviceManager();
    bool started = false;
    device->asyncStartRecordingAudio([&](const auto& error) { started = !error; });
    EXPECT_TRUE(runUntil([&] { return started; }));
    advance(seconds);
    std::shared_ptr<clients::IMVoiceMessageBody> voice;
    bool done = false;
    device->asyncStopRecordingAudio([&](const auto& v, const auto&) {
      voice = v;
      done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done; }));
    return voice;
  }

  std::shared_ptr<MessageModel> rowOfType(int type) const {
    for (const auto& m : models()) {
      if (m->type() == type) return m;
    }
    return nullptr;
  }
  // A finger on the row's bubble, the row scrolled into view first.
  void tapBubble(const std::shared_ptr<MessageModel>& model) {
    ASSERT_NE(model, nullptr);
    const auto bubble = bubbleOfRow(model->messageId());
    ASSERT_NE(bubble, nullptr) << "no row " << model->messageId().toStdString();
    driver().tap(bubble);
  }
  std::shared_ptr<KRFullImageViewer> openViewer() const {
    const auto root = window()->rootViewController();
    for (const auto& child : root ? root->childViewControllers() : std::vector<ui::ViewController::Ptr>{}) {
      if (auto viewer = std::dynamic_pointer_cast<KRFullImageViewer>(child)) return viewer;
    }
    return nullptr;
  }
  bool toasted(const QString& text) const {
    const auto shown = KRToast::history();
    return std::any_of(shown.begin(), shown.end(), [&](const KRToast::Shown& s) { return s.text == text; });
  }

  std::shared_ptr<media::ScriptedAudioOutput> output_;
};

TEST_F(KRChatMediaTest, HerPictureVideoAndVoiceOpenTheViewerThePlayerAndPlayToTheirEnd) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  auto picture = std::make_shared<clients::IMImageMessageBody>();
  picture->setLocalPath(writeFile(QStringLiteral("p.jpg"), testPhoto(400, 300)->jpegData(0.8)));
  picture->setThumbnailLocalPath(picture->localPath());
  picture->setSize({400, 300});
  partnerSends(picture);
  auto movie = std::make_shared<clients::IMVideoMessageBody>();
  const QString clip = fnd::Sandbox::temporaryPath() + QStringLiteral("/c.mp4");
  korrintest::video::writeClip(clip, {{160, 120}, 1.0, 12, 0, false});
  movie->setLocalPath(clip);
  movie->setDisplayName(QStringLiteral("c.mp4"));
  partnerSends(movie);
  const auto voice = herRecording(2);
  ASSERT_NE(voice, nullptr);
  partnerSends(voice);
  // Her voice is fetched as it arrives, so a tap can play it.
  ASSERT_TRUE(waitForRows([&] {
    const auto v = rowOfType(5);
    return models().size() == 3u && v && v->chatVoice() &&
           v->chatVoice()->attachmentDownloadStatus() == clients::IMAttachmentDownloadStatus::Succeed;
  }, 15));

  // The picture opens the full-screen viewer on its stored address.
  tapBubble(rowOfType(2));
  advance(0.5);
  const auto viewer = openViewer();
  ASSERT_NE(viewer, nullptr);
  viewer->dismissViewControllerWithCompletion({});
  advance(1);
  EXPECT_EQ(openViewer(), nullptr);
  EXPECT_EQ(viewer->viewIfLoaded()->superview(), nullptr);

  // The video is fetched from the file service, then played full screen.
  tapBubble(rowOfType(3));
  std::shared_ptr<KRMoviePlayerViewController> player;
  ASSERT_TRUE(runUntil([&] {
    player = std::dynamic_pointer_cast<KRMoviePlayerViewController>(KRAppDelegate::topVC());
    return player != nullptr;
  }, 10));
  EXPECT_TRUE(toasted(QStringLiteral("加载中...")));
  EXPECT_FALSE(player->playingPath().isEmpty());
  // Shown, its done key brings the conversation back.
  advance(1);
  driver().tap(player->doneButton());
  advance(1);
  ASSERT_EQ(KRAppDelegate::topVC(), chat_);

  // The voice plays once to its end: the row shows it playing, then stopped, and it is marked played.
  const auto row = rowOfType(5);
  EXPECT_FALSE(row->isPlayed());
  tapBubble(row);
  EXPECT_TRUE(IMClient::sharedClient()->deviceManager()->isPlayingAudio());
  EXPECT_TRUE(rowOfType(5)->isPlaying());
  advance(2.5);
  ASSERT_TRUE(runUntil([&] { return !IMClient::sharedClient()->deviceManager()->isPlayingAudio(); }));
  settleList();
  ASSERT_EQ(output_->played().size(), 1);
  EXPECT_TRUE(output_->played()[0].completed);
  EXPECT_NEAR(output_->played()[0].duration(), 2.0, 0.1);
  EXPECT_FALSE(rowOfType(5)->isPlaying());
  const auto stored = IMClient::sharedClient()->messageStore()->message(row->messageId());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->ext()->value(QStringLiteral("isPlayed")), QJsonValue(true));

  // A second tap while it plays stops it.
  tapBubble(rowOfType(5));
  EXPECT_TRUE(IMClient::sharedClient()->deviceManager()->isPlayingAudio());
  tapBubble(rowOfType(5));
  EXPECT_FALSE(IMClient::sharedClient()->deviceManager()->isPlayingAudio());
  EXPECT_FALSE(rowOfType(5)->isPlaying());
}

// A clip recorded in the chat shows its first frame in his bubble, in hers once her phone has its still, and in
// his again when the chat is opened anew. The clip's frame is red at the top left and green at the top right.
TEST_F(KRChatMediaTest, AClipRecordedInTheChatShowsItsFirstFrameOnBothPhonesAndAfterReopening) {
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const QString clip = fnd::Sandbox::temporaryPath() + QStringLiteral("/recorded.mp4");
  korrintest::video::writeClip(clip, {{320, 240}, 1.0, 12, 0, false});
  chat_->videoRecordViewControllerDismissWithVideoPath(*KRVideoRecordViewController::create(), clip);
  ASSERT_TRUE(waitForRows([&] { return rowOfType(3) != nullptr; }));
  const auto isRedThenGreen = [](const ui::Image::Ptr& still) {
    if (!still) return false;
    const QImage bitmap = still->uprightBitmap();
    const QColor left = bitmap.pixelColor(bitmap.width() / 4, bitmap.height() / 4);
    const QColor right = bitmap.pixelColor(bitmap.width() * 3 / 4, bitmap.height() / 4);
    return left.red() > 200 && left.green() < 60 && right.green() > 200 && right.red() < 60;
  };
  const auto mineShows = [&] {
    const auto bubble = std::dynamic_pointer_cast<KRChatVideoBubbleView>(bubbleOfRow(rowOfType(3)->messageId()));
    if (!bubble) return false;
    window()->layoutIfNeeded();
    const QImage shot = driver().screenshot();
    const double scale = double(shot.width()) / window()->bounds().width();
    const ui::Point p = bubble->convertPointToView({bubble->bounds().width() * 0.3, bubble->bounds().height() * 0.25}, nullptr);
    const QColor seen = shot.pixelColor(int(p.x * scale), int(p.y * scale));
    return isRedThenGreen(bubble->imageView()->image()) && seen.red() > 180 && seen.green() < 90;
  };
  EXPECT_TRUE(mineShows());

  // Her phone gets the message and fetches its still by itself, not the clip.
  ASSERT_TRUE(runUntil([&] { return !partner_->received.empty(); }, 15));
  const auto hers = partner_->received.back();
  const auto video = std::dynamic_pointer_cast<clients::IMVideoMessageBody>(hers->firstBody());
  ASSERT_NE(video, nullptr);
  ASSERT_TRUE(runUntil([&] { return video->thumbnailDownloadStatus() == clients::IMAttachmentDownloadStatus::Succeed; }, 15));
  EXPECT_TRUE(isRedThenGreen(MessageModelManager::modelWithMessage(hers)->thumbnailImage()));
  EXPECT_TRUE(video->localPath().isEmpty());

  // Her clip comes to his open chat the same way: its row is redrawn with the still once that is here.
  auto herClip = std::make_shared<clients::IMVideoMessageBody>();
  herClip->setLocalPath(clip);
  herClip->setDisplayName(QStringLiteral("hers.mp4"));
  const auto sentByHer = partnerSends(herClip);
  ASSERT_TRUE(waitForRows([&] {
    for (const auto& m : models()) {
      if (m->messageId() == sentByHer->messageId()) return isRedThenGreen(m->thumbnailImage());
    }
    return false;
  }, 15));
  const auto herBubble = std::dynamic_pointer_cast<KRChatVideoBubbleView>(bubbleOfRow(sentByHer->messageId()));
  ASSERT_NE(herBubble, nullptr);
  EXPECT_TRUE(isRedThenGreen(herBubble->imageView()->image()));

  // The chat opened again reads the message from the store.
  home_->dismissViewControllerAnimated(false);
  chat_.reset();
  advance(0.5);
  ASSERT_NE(openChat(), nullptr);
  ASSERT_NE(rowOfType(3), nullptr);
  EXPECT_TRUE(mineShows());
}

TEST_F(KRChatMediaTest, AVideoFromAnotherAddressIsNotFetchedAndSaysSo) {
  auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setRemotePath(QStringLiteral("http://elsewhere.example/v.mp4"));
  video->setDisplayName(QStringLiteral("v.mp4"));
  const auto m = storedBody(video, static_cast<qint64>(fnd::Clock::now() * 1000) - 60'000);
  ASSERT_NE(openChat(), nullptr);
  tapBubble(rowOfType(3));
  ASSERT_TRUE(runUntil([&] { return toasted(QStringLiteral("加载失败")); }));
  advance(0.5);
  EXPECT_EQ(KRAppDelegate::topVC(), chat_);
}

// A clip whose file is on this phone already (made here, or fetched before), with no address of the file
// service: a tap on its play mark plays it, nothing fetched.
TEST_F(KRChatMediaTest, AVideoWhoseFileIsHerePlaysWithoutAFetch) {
  const QString clip = fnd::Sandbox::temporaryPath() + QStringLiteral("/here.mp4");
  korrintest::video::writeClip(clip, {{160, 160}, 1.0, 12, 0, false});
  auto video = std::make_shared<clients::IMVideoMessageBody>();
  video->setLocalPath(clip);
  video->setSize({480, 480});
  video->setDuration(1);
  video->setAttachmentDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
  const auto m = storedBody(video, static_cast<qint64>(fnd::Clock::now() * 1000) - 60'000);
  ASSERT_NE(openChat(), nullptr);
  const auto bubble = std::dynamic_pointer_cast<KRChatVideoBubbleView>(bubbleOfRow(m->messageId()));
  ASSERT_NE(bubble, nullptr);
  driver().tap(bubble->videoPlayButton());
  std::shared_ptr<KRMoviePlayerViewController> player;
  ASSERT_TRUE(runUntil([&] {
    player = std::dynamic_pointer_cast<KRMoviePlayerViewController>(KRAppDelegate::topVC());
    return player != nullptr;
  }, 10));
  EXPECT_EQ(player->playingPath(), clip);
  EXPECT_FALSE(toasted(QStringLiteral("加载失败")));
}

TEST_F(KRChatMediaTest, HoldToTalkRecordsOnlyWithTheMicrophoneAllowed) {
  struct Case {
    const char* name;
    media::RecordPermission permission;
    bool refused;
  };
  const Case cases[] = {
      {"refused", media::RecordPermission::Denied, true},
      {"allowed", media::RecordPermission::Granted, false},
  };
  const auto partner = partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  const auto& bar = chat_->inputToolbar();
  driver().tap(bar->voiceButton());
  advance(0.3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KRToast::clearHistory();
    media::AudioSession::shared().setRecordPermission(c.permission);
    const auto& talk = bar->voicePressBtn();
    const ui::Point inside = talk->convertPointToView(talk->bounds().center(), nullptr);
    driver().touchDown(inside);
    advance(0.2);
    const auto alert = shownAlert();
    EXPECT_EQ(alert != nullptr, c.refused);
    if (alert) {
      EXPECT_EQ(alert->title(), QStringLiteral("阿笺没有权限访问您的麦克风T_T"));
      EXPECT_EQ(alert->message(), QStringLiteral("您可以在系统的[设置]-[隐私]-[麦克风]中开放权限"));
    }
    EXPECT_EQ(IMClient::sharedClient()->deviceManager()->isRecordingAudio(), !c.refused);
    advance(2);
    driver().touchUp(inside);
    if (alert) {
      EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
    }
    settleList();
    if (c.refused) {
      ASSERT_TRUE(runUntil([&] { return toasted(QStringLiteral("声音没有开始")); }));
      EXPECT_TRUE(models().empty());
    } else {
      ASSERT_TRUE(runUntil([&] { return !partner->received.empty(); }, 10));
      ASSERT_EQ(partner->received.size(), 1u);
      EXPECT_EQ(partner->received[0]->firstBody()->messageBodyType(), clients::IMMessageBodyType::Voice);
      ASSERT_TRUE(waitForRows([&] { return models().size() == 1u; }));
      EXPECT_EQ(models()[0]->type(), 5);
    }
    EXPECT_FALSE(IMClient::sharedClient()->deviceManager()->isRecordingAudio());
  }
  EXPECT_EQ(shownAlert(), nullptr);
}

// Held for a length, the talk button sends a voice whose bubble shows its whole seconds, cut as a note's voice
// cuts them (3.5 s reads 3'' in both).
TEST_F(KRChatMediaTest, AHeldVoiceShowsItsWholeSecondsCutAsANoteShowsThem) {
  struct Case {
    double seconds;
    int shown;
  };
  const Case cases[] = {{1.2, 1}, {1.9, 1}, {3.0, 3}, {3.5, 3}};
  partnerPhone();
  ASSERT_NE(openChat(), nullptr);
  media::AudioSession::shared().setRecordPermission(media::RecordPermission::Granted);
  const auto& bar = chat_->inputToolbar();
  driver().tap(bar->voiceButton());
  advance(0.3);
  const auto& talk = bar->voicePressBtn();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].seconds);
    const ui::Point inside = talk->convertPointToView(talk->bounds().center(), nullptr);
    driver().touchDown(inside);
    advance(cases[i].seconds);
    driver().touchUp(inside);
    ASSERT_TRUE(waitForRows([&] {
      const auto all = models();
      return all.size() == i + 1 && all.back()->message()->deliveryState() == clients::IMDeliveryState::Delivered;
    }, 10));
    EXPECT_EQ(models().back()->time(), cases[i].shown);
    const auto bubble = std::dynamic_pointer_cast<KRChatAudioBubbleView>(bubbleOfRow(models().back()->messageId()));
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->timeLabel()->text(), QStringLiteral("%1''").arg(cases[i].shown));
  }
}

}  // namespace

namespace {

// The camera from the "+" panel takes the whole screen: the status bar slides away while it is up and slides back
// when it closes, with or without a picture.
TEST_F(KRChatMediaTest, TheCameraSlidesTheStatusBarAwayAndBackWhenItCloses) {
  ASSERT_NE(openChat(), nullptr);
  auto& bar = ui::StatusBar::shared();
  bar.setHidden(false);
  for (const bool withPicture : {false, true}) {
    SCOPED_TRACE(withPicture ? "a picture taken" : "closed without one");
    const auto& input = chat_->inputToolbar();
    // The panel stays open after the camera closed.
    if (input->mode() != UIInputToolbarModePlus) {
      driver().tap(input->plusButton());
      advance(0.5);
    }
    const auto item = input->plusOperationView()->itemWithKey(UIInputToolBarMoreCameraKey);
    ASSERT_NE(item, nullptr);
    driver().tap(item);
    advance(1.0);
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(chat_->navigationController()->presentedViewController());
    ASSERT_NE(nav, nullptr);
    const auto camera = nav->topViewController();
    ASSERT_NE(std::dynamic_pointer_cast<KRCameraContainerViewController>(camera), nullptr);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.lastAnimation(), ui::StatusBarAnimation::Slide);
    if (withPicture) {
      chat_->camera(*camera, testPhoto(400, 300), {});
    } else {
      chat_->dismissCamera(*camera);
    }
    advance(1.0);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.lastAnimation(), ui::StatusBarAnimation::Slide);
  }
}

}  // namespace
