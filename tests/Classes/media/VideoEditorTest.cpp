#include "tests/Classes/media/VideoTestSupport.h"

#include "Classes/media/video/AVAsset+VideoInfo.h"
#include "Classes/media/video/KRVideoEditorViewController.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Media/VideoFrameReader.h"

#include <QFile>

#include <string>
#include <vector>

namespace {

using korrintest::video::colourName;
using korrintest::videoscreens::VideoScreenTestCase;

class Receiver : public KRVideoEditorViewControllerDelegate {
 public:
  std::vector<QUrl> results;
  void videoEditorViewControllerFinished(KRVideoEditorViewController&, const QUrl& result) override {
    results.push_back(result);
  }
};

QImage firstFrame(const QString& path) {
  fnd::Error error;
  auto reader = media::VideoFrameReader::open(path, &error);
  if (!reader) return {};
  auto frame = reader->nextFrame(&error);
  return frame ? frame->image : QImage();
}

class VideoEditorTest : public VideoScreenTestCase {
 protected:
  KRVideoEditorViewController::Ptr open(const QString& path) {
    auto editor = KRVideoEditorViewController::initWithVideoURL(QUrl::fromLocalFile(path));
    editor->setDelegate(receiver);
    presentInNavigation(editor);
    advance(0.3);
    return editor;
  }
  // Drags the picture slowly, so it stays where the finger left it.
  void drag(const KRVideoEditorViewController::Ptr& editor, double dx, double dy) {
    const auto& scroller = editor->scrollerView();
    const ui::Point from = scroller->convertPointToView(
        {scroller->bounds().origin.x + 160, scroller->bounds().origin.y + 160}, nullptr);
    driver().pan(from, {from.x + dx, from.y + dy}, 2.0, 40);
    advance(2.0);
  }
  // Exports and returns the first frame of the result.
  QImage exportFirstFrame(const KRVideoEditorViewController::Ptr& editor) {
    driver().tap(editor->doneButton());
    EXPECT_FALSE(editor->doneButton()->isEnabled());
    if (!waitUntil([&] { return !receiver->results.empty(); }, 30)) return {};
    EXPECT_TRUE(editor->doneButton()->isEnabled());
    const QString out = receiver->results.front().toLocalFile();
    EXPECT_TRUE(out.endsWith(QStringLiteral("/tmp/cropedvideo.mp4")));
    const auto info = AVAsset_VideoInfo::probe(out);
    EXPECT_TRUE(info.has_value());
    if (info) {
      EXPECT_EQ(info->displaySize(), QSize(480, 480));
      EXPECT_LE(info->duration, 15.1);
    }
    return firstFrame(out);
  }
  std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
};

TEST_F(VideoEditorTest, AWidePictureMovesSidewaysAndTheWindowIsExported) {
  auto editor = open(clip(QStringLiteral("wide.mp4"), {{480, 240}, 1.0, 12, 0, false}));
  const double S = 667;
  const double B = 89;
  EXPECT_EQ(editor->scrollerView()->frame(), ui::Rect(0, (S - B - 320) / 2, 320, 320));
  EXPECT_EQ(editor->scrollerView()->contentSize(), ui::Size(640, 320));
  EXPECT_EQ(editor->maskView()->frame(), ui::Rect(0, 0, 375, S - B));
  EXPECT_EQ(editor->maskView()->clipHeight(), 375);
  EXPECT_FALSE(editor->maskView()->isUserInteractionEnabled());
  EXPECT_EQ(editor->playButton()->frame(), ui::Rect((375 - 30) / 2.0, S - 45, 30, 28));
  EXPECT_TRUE(editor->isPlaying());

  drag(editor, -110, 0);
  const double offset = editor->scrollerView()->contentOffset().x;
  ASSERT_GT(offset, 60);
  const QRect crop = editor->cropRect();
  EXPECT_EQ(crop, QRect(int(std::lround(offset * 240 / 320)), 0, 240, 240));
  const QImage frame = exportFirstFrame(editor);
  ASSERT_FALSE(frame.isNull());
  // Red and blue left of the clip's middle, green and yellow right of it, at the place the window says.
  const int boundary = static_cast<int>((240.0 - crop.x()) / 240 * 480);
  EXPECT_EQ(colourName(frame.pixelColor(boundary - 40, 100)), "red");
  EXPECT_EQ(colourName(frame.pixelColor(boundary - 40, 380)), "blue");
  EXPECT_EQ(colourName(frame.pixelColor(boundary + 40, 100)), "green");
  EXPECT_EQ(colourName(frame.pixelColor(boundary + 40, 380)), "yellow");
}

TEST_F(VideoEditorTest, AQuarterTurnedPictureMovesUpAndDown) {
  // Stored 480 x 240 and turned a quarter: upright it is 240 wide and 480 high.
  auto editor = open(clip(QStringLiteral("tall.mp4"), {{480, 240}, 1.0, 12, 90, false}));
  EXPECT_EQ(editor->videoOrientation(), 2);
  const double inset = (667 - 89 - 320) / 2.0;
  EXPECT_EQ(editor->scrollerView()->frame(), ui::Rect(0, 0, 320, 667 - 89));
  EXPECT_EQ(editor->scrollerView()->contentSize(), ui::Size(320, 640));
  EXPECT_EQ(editor->scrollerView()->contentInset(), ui::EdgeInsets(inset, 0, inset, 0));
  EXPECT_EQ(editor->cropRect(), QRect(0, 0, 240, 240));
  drag(editor, 0, -150);
  const QRect crop = editor->cropRect();
  EXPECT_GT(crop.y(), 60);
  EXPECT_EQ(crop.size(), QSize(240, 240));
  const QImage frame = exportFirstFrame(editor);
  ASSERT_FALSE(frame.isNull());
  // Upright the quadrants read blue | red over yellow | green; the window's top lies in the upper half.
  const int boundary = static_cast<int>((240.0 - crop.y()) / 240 * 480);
  EXPECT_EQ(colourName(frame.pixelColor(100, boundary - 40)), "blue");
  EXPECT_EQ(colourName(frame.pixelColor(380, boundary - 40)), "red");
  EXPECT_EQ(colourName(frame.pixelColor(100, boundary + 40)), "yellow");
}

TEST_F(VideoEditorTest, PlayButtonEndAndScreenshot) {
  auto editor = open(clip(QStringLiteral("play.mp4"), {{480, 240}, 1.0, 12, 0, false}));
  driver().tap(editor->playButton());
  EXPECT_FALSE(editor->isPlaying());
  driver().tap(editor->playButton());
  EXPECT_TRUE(editor->isPlaying());
  // The end goes back to the start and pauses.
  advance(1.5);
  EXPECT_FALSE(editor->isPlaying());
  EXPECT_EQ(editor->player()->currentTime(), 0);

  const QImage shot = driver().screenshot(tempPath(QStringLiteral("editor.png")));
  ASSERT_FALSE(shot.isNull());
  const auto& view = editor->view();
  const double top = (667 - 89 - 320) / 2.0;
  // Inside the window the picture as it is; above it the dark band over black.
  EXPECT_EQ(colourName(at(shot, view, 60, top + 60)), "red");
  EXPECT_EQ(colourName(at(shot, view, 60, top + 260)), "blue");
  EXPECT_EQ(colourName(at(shot, view, 60, top - 40)), "black");
  // The mask's grey frame: its window is as tall as the screen is wide.
  const double frameTop = (667 - 89 - 375) / 2.0;
  const QColor line = at(shot, view, 100, frameTop + 0.1);
  EXPECT_GT(line.red(), 150);
  EXPECT_EQ(line.red(), line.blue());

  // A file that cannot be read: the export says so and nobody is told of a result.
  const QString junk = QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("junk.mp4"));
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(1024, '\x03'));
  f.close();
  KRToast::clearHistory();
  host->dismissViewControllerAnimated(false);
  advance(0.3);
  auto broken = open(junk);
  driver().tap(broken->doneButton());
  advance(0.5);
  ASSERT_TRUE(KRToast::current().has_value());
  EXPECT_EQ(KRToast::current()->text, QStringLiteral("视频保存出错"));
  EXPECT_TRUE(receiver->results.empty());
}

}  // namespace
