#pragma once

#include "Platform/UI/Views/ActivityIndicatorView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QStringList>

#include <cstdint>

namespace ui {

// The modal progress display in the middle of the key window: a status with a spinner, a success or error
// mark that hides by itself after a time that grows with the text, or a progress figure. Status and progress
// lie over a clear mask that takes every touch; one shared instance serves the whole program.
class ProgressHUD final : public View {
 public:
  using Ptr = std::shared_ptr<ProgressHUD>;

  enum class Kind { None, Status, Success, Error, Progress };

  [[nodiscard]] static Ptr shared();
  static void showWithStatus(const QString& status);
  static void showSuccessWithStatus(const QString& status);
  static void showErrorWithStatus(const QString& status);
  // progress 0 to 1.
  static void showProgress(double progress, const QString& status);
  static void dismiss();
  [[nodiscard]] static bool isVisible();
  // Seconds a success or error stays: 0.08 s a character plus 1.5 s, at most 5 s.
  [[nodiscard]] static double displayDurationForString(const QString& text);
  // Every text shown, in order (a test hook).
  [[nodiscard]] static const QStringList& shownTexts() { return shared()->history_; }
  static void resetForTesting();

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] const QString& status() const { return statusLabel_->text(); }
  [[nodiscard]] double progress() const { return progress_; }
  [[nodiscard]] const View::Ptr& hudView() const { return hud_; }
  // Touches pass through only while a self-hiding mark shows.
  [[nodiscard]] bool blocksTouches() const { return kind_ == Kind::Status || kind_ == Kind::Progress; }
  [[nodiscard]] View::Ptr hitTest(const Point& p, const Event* event) override;

  void layoutSubviews() override;
  ProgressHUD();

 private:
  void show(Kind kind, const QString& status, double progress);
  void hide();

  View::Ptr hud_;
  std::shared_ptr<ActivityIndicatorView> spinner_;
  std::shared_ptr<Label> statusLabel_;
  View::Ptr mark_;
  Kind kind_ = Kind::None;
  double progress_ = 0;
  QStringList history_;
  std::uint64_t generation_ = 0;
  bool built_ = false;
};

}  // namespace ui
