/*
 * Plays a generated clip in a MoviePlayerView and checks its picture, time, progress and
 * completion against each other. SetUp() writes the clip, puts the player in the window and lets
 * its two handlers fill progress_, total_, completions_ and lastError_. The tests then move on
 * with advance() or seek() and read the picture through shown(), where the swap at 1 s tells the
 * halves apart.
 */
#include "Platform/Media/MoviePlayerView.h"
#include "tests/Platform/Media/VideoFixtures.h"
#include "tests/support/UIDriver.h"

#include <QDir>

#include <cmath>

namespace {

using korrintest::video::colourName;
using korrintest::video::quadrantColours;

class VideoPlayerViewTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    clip_ = QDir(sandboxRoot()).filePath("clip.mp4");
    // 2 s at 25 fps: the first 25 frames unmirrored, the rest mirrored.
    korrintest::video::writeClip(clip_, {.size = {320, 240}, .seconds = 2.0, .frameRate = 25, .audio = false});
    player_ = std::make_shared<media::MoviePlayerView>(ui::Rect{0, 0, 200, 200});
    window()->addSubview(player_);
    // Both handlers are in place before the content is set, so a report made while loading would
    // be recorded too.
    player_->setProgressHandler([this](double current, double total) {
      progress_.push_back(current);
      total_ = total;
    });
    player_->setCompletionHandler([this](std::optional<fnd::Error> error) {
      ++completions_;
      lastError_ = std::move(error);
    });
    fnd::Error error;
    ASSERT_TRUE(player_->setContentPath(clip_, &error)) << error.localizedDescription().toStdString();
  }

  [[nodiscard]] std::string shown() const { return quadrantColours(player_->currentImage()->cgImage()); }

  QString clip_;
  std::shared_ptr<media::MoviePlayerView> player_;
  std::vector<double> progress_;
  double total_ = 0;
  int completions_ = 0;
  std::optional<fnd::Error> lastError_;
};

TEST_F(VideoPlayerViewTest, PlaysOnTheClockWithProgressPauseAndOneCompletion) {
  EXPECT_NEAR(player_->duration(), 2.0, 0.05);
  EXPECT_EQ(shown(), "red green blue yellow");
  player_->play();
  ASSERT_TRUE(player_->isPlaying());
  advance(0.5);
  EXPECT_NEAR(player_->currentTime(), 0.5, 1e-9);
  ASSERT_FALSE(progress_.empty());
  // A frame lasts 0.04 s at 25 fps, so the last report may trail the clock by one frame but not by
  // two.
  EXPECT_NEAR(progress_.back(), 0.5, 0.041);
  EXPECT_NEAR(total_, player_->duration(), 1e-9);
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_EQ(shown(), "red green blue yellow");

  // A pause holds the time and the picture while the clock runs on.
  player_->pause();
  const size_t reports = progress_.size();
  advance(3.0);
  EXPECT_NEAR(player_->currentTime(), 0.5, 1e-9);
  EXPECT_EQ(progress_.size(), reports);
  EXPECT_EQ(completions_, 0);

  player_->play();
  // 0.5 s before the pause plus 0.7 s makes 1.2 s, past the swap. The next 1.0 s runs over the end
  // at 2.0 s.
  advance(0.7);
  EXPECT_EQ(shown(), "green red yellow blue");
  advance(1.0);
  EXPECT_EQ(completions_, 1);
  EXPECT_FALSE(lastError_.has_value());
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_NEAR(progress_.back(), player_->duration(), 1e-9);
  advance(2.0);
  EXPECT_EQ(completions_, 1);

  // Playing again after the end starts over.
  player_->play();
  advance(0.1);
  EXPECT_EQ(shown(), "red green blue yellow");
}

TEST_F(VideoPlayerViewTest, SeekShowsTheFrameOfThatTimeBothWays) {
  // 1.5 s falls in frame 37, which is mirrored, and 0.2 s in frame 5, which is not.
  player_->seek(1.5);
  EXPECT_EQ(shown(), "green red yellow blue");
  EXPECT_NEAR(progress_.back(), 1.5, 1e-9);
  player_->seek(0.2);
  EXPECT_EQ(shown(), "red green blue yellow");
  player_->play();
  advance(0.5);
  EXPECT_NEAR(player_->currentTime(), 0.7, 1e-9);
  // The player is still playing here, so a seek past the end has to stop at the duration and then
  // complete once.
  player_->seek(99);
  EXPECT_NEAR(player_->currentTime(), player_->duration(), 0.05);
  advance(0.2);
  EXPECT_EQ(completions_, 1);
  EXPECT_EQ(shown(), "green red yellow blue");
}

TEST_F(VideoPlayerViewTest, DrawsTheDecodedFrameFittedOnBlack) {
  player_->seek(0.2);
  const QImage shot = driver().screenshot(tempPath("movie-player.png"));
  // Converts window coordinates to screenshot pixels, which differ on a scaled display.
  const double scale = shot.width() / window()->bounds().size.width;
  const auto at = [&](double x, double y) {
    return colourName(shot.pixelColor(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale))))
        .toStdString();
  };
  // 320 x 240 fitted into 200 x 200: 200 x 150 from y = 25, black above and below.
  EXPECT_EQ(at(100, 10), "black");
  // The picture spans y 25 to 175 with its centre at (100, 100), so these four points lie one in
  // each quadrant.
  EXPECT_EQ(at(50, 60), "red");
  EXPECT_EQ(at(150, 60), "green");
  EXPECT_EQ(at(50, 140), "blue");
  EXPECT_EQ(at(150, 140), "yellow");
  EXPECT_EQ(at(100, 190), "black");
}

}  // namespace
