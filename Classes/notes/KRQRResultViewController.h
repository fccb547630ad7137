#pragma once

#include "Classes/Model/KRRestQRResult.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include <memory>

class KRAudioPlayView;
class KRVideoPlayerView;

// What a scanned code resolves to when it holds a voice clip (a 100-point tile across the middle) or a video (a
// square tile 20 points from both sides). Either plays on a tap; leaving the screen stops a playing clip.
class KRQRResultViewController final : public KRSecondViewController {
 public:
  static constexpr int kVoice = 3;
  static constexpr int kVideo = 4;

  explicit KRQRResultViewController(std::shared_ptr<KRRestQRResult> model) : model_(std::move(model)) {}
  ~KRQRResultViewController() override;

  [[nodiscard]] const std::shared_ptr<KRRestQRResult>& model() const { return model_; }
  [[nodiscard]] const std::shared_ptr<KRAudioPlayView>& audioView() const { return audioView_; }
  [[nodiscard]] const std::shared_ptr<KRVideoPlayerView>& videoView() const { return videoView_; }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void stopAudio();

 private:
  std::shared_ptr<KRRestQRResult> model_;
  std::shared_ptr<KRAudioPlayView> audioView_;
  std::shared_ptr<KRVideoPlayerView> videoView_;
};
