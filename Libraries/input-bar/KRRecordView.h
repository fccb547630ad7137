#pragma once

#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>

// The overlay shown while the talk button is held: a microphone with a level meter that follows the chat
// recorder every 0.05 s, and how to cancel (slide up and out, then let go). Outside the button it shows the
// cancel picture on a red hint instead.
class KRRecordView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRRecordView>;
  static constexpr double kMeterInterval = 0.05;
  static inline const QString kInsideHint = QStringLiteral("手指上滑 取消发送");
  static inline const QString kOutsideHint = QStringLiteral("松开手指 取消发送");

  [[nodiscard]] static Ptr create(const ui::Rect& frame);

  // The recorder's level, 0 to 1 (the chat client's recorder unless replaced).
  using Meter = std::function<double()>;
  void setMeter(Meter meter) { meter_ = std::move(meter); }

  void recordButtonTouchDown();
  void recordButtonDragInside();
  void recordButtonDragOutside();
  void recordButtonTouchUpInside();
  void recordButtonTouchUpOutside();
  void setVoiceImage();

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& levelView() const { return levelView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& microphoneView() const { return microphoneView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& cancelView() const { return cancelView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
  [[nodiscard]] bool isMetering() const { return timer_ != nullptr; }

  // The meter picture's name for a level.
  [[nodiscard]] static QString levelImageName(double level);

 private:
  KRRecordView() = default;
  void build();
  void stopMeter();

  Meter meter_;
  std::shared_ptr<fnd::Timer> timer_;
  std::shared_ptr<ui::ImageView> levelView_;
  std::shared_ptr<ui::ImageView> microphoneView_;
  std::shared_ptr<ui::ImageView> cancelView_;
  std::shared_ptr<ui::Label> textLabel_;
};
