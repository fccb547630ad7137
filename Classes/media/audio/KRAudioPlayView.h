#pragma once

#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"
#include "Platform/UI/Widgets/RadialProgressView.h"

#include <QUrl>
#include <QtGlobal>

#include <memory>
#include <optional>

class KRDownloader;

enum KRAudioPlayViewState : int {
  KRAudioPlayViewStateReady = 0,
  KRAudioPlayViewStateDownloading = 1,
  KRAudioPlayViewStatePlaying = 2,
};

class KRAudioPlayView;

class KRAudioPlayViewDelegate {
 public:
  virtual ~KRAudioPlayViewDelegate() = default;
  // Every tap on the icon, before the tile acts on it.
  virtual void didClickedAudioPlayView(KRAudioPlayView& view) {}
};

// A note's voice tile: a rounded square in the skin's voice colour with a voice icon over a progress ring.
// Given the clip's address it downloads the file into the resource cache at once; a tap on the icon plays
// the local copy through KRAudioHandler and fills the ring, a second tap stops it. A new address forgets
// everything of the previous clip. Main thread only.
class KRAudioPlayView final : public ui::View, public ui::GestureRecognizerDelegate, public KRSkinProtocol {
 public:
  using Ptr = std::shared_ptr<KRAudioPlayView>;

  // The ring counts twentieths of a second.
  static constexpr double kStepsPerSecond = 20;
  static constexpr double kCornerRadius = 5;
  static constexpr double kRingThickness = 5;

  [[nodiscard]] static Ptr init();
  KRAudioPlayView();

  [[nodiscard]] const QUrl& url() const { return url_; }
  // Starts the download of the clip.
  void setUrl(const QUrl& url);
  [[nodiscard]] int state() const { return state_; }
  void setState(int state) { state_ = state; }
  [[nodiscard]] std::shared_ptr<KRAudioPlayViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRAudioPlayViewDelegate> delegate) { delegate_ = std::move(delegate); }
  // The downloaded copy; empty until the download succeeded.
  [[nodiscard]] const std::optional<QUrl>& audioURL() const { return audioURL_; }

  [[nodiscard]] const std::shared_ptr<ui::RadialProgressView>& progressView() const { return progressView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& sound() const { return sound_; }
  [[nodiscard]] const ui::View::Ptr& backgroundView() const { return backgroundView_; }

  // The tap.
  void play();
  // Stops this tile's playback (only while it plays).
  void stop();

  void applySkin() override;
  void layoutSubviews() override;
  // Only touches on the icon play.
  [[nodiscard]] bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

  // Whole steps of the ring for a time, rounded up.
  [[nodiscard]] static int stepsFor(double seconds);

 private:
  void build();

  QUrl url_;
  std::optional<QUrl> audioURL_;
  int state_ = KRAudioPlayViewStateReady;
  std::weak_ptr<KRAudioPlayViewDelegate> delegate_;
  std::shared_ptr<ui::RadialProgressView> progressView_;
  std::shared_ptr<ui::ImageView> sound_;
  ui::View::Ptr backgroundView_;
  std::shared_ptr<ui::TapGestureRecognizer> tap_;
  std::shared_ptr<KRDownloader> downloader_;
  // Each address and each playback gets a new number; callbacks of an older one leave the tile alone.
  quint64 generation_ = 0;
  // The voice handler's number of the playback this tile started.
  quint64 playback_ = 0;
};
