#pragma once

#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <vector>

namespace ui {

// The strip over the status bar at the top of the key window: a bar filled to a progress between 0.1 and 1.0
// and a one-line message. One shared instance.
class ProgressStrip final : public View {
 public:
  using Ptr = std::shared_ptr<ProgressStrip>;

  static constexpr double Height = 20;

  [[nodiscard]] static Ptr shared();
  // Shows the strip (if hidden) with the message.
  static void showWithMessage(const QString& message);
  // Clamped to 0.1 .. 1.0; shows the strip.
  static void setProgress(double progress);
  static void hide();
  [[nodiscard]] static bool isShown();

  // What the strip was told since the last clear, in order (the progress as asked, before clamping): what a person
  // saw of it, for tests.
  struct Told {
    enum class Kind { Message, Progress, Hidden };
    Kind kind = Kind::Message;
    QString message;
    double progress = 0;
  };
  [[nodiscard]] static const std::vector<Told>& history();
  static void clearHistory();

  [[nodiscard]] double progress() const { return progress_; }
  [[nodiscard]] QString message() const { return label_->text(); }
  [[nodiscard]] Rect barFrame() const { return bar_->frame(); }

  void layoutSubviews() override;
  ProgressStrip();

 private:
  void attach();

  View::Ptr bar_;
  std::shared_ptr<Label> label_;
  double progress_ = 0.1;
  bool built_ = false;
};

}  // namespace ui
