#pragma once

#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The one strip of the process that slides down under the navigation bar with a message, stays for a while (or,
// when tappable, until tapped) and slides away again. It is 40 pt high, taller where the message needs more lines
// than fit. The class forms refuse new tips while a
// tappable one shows. There is only one strip, so the class and instance dismissals are the same call.
// Main thread only.
class KRNavTipsView final : public ui::View {
 public:
  enum Type : int { kNeverShown = 0, kPlainOrLeaving = 1, kTappable = 2 };

  static constexpr double kHeight = 40;
  static constexpr double kRestingY = 64;
  static constexpr double kStartY = -40;
  static constexpr double kExitY = -84;
  static constexpr double kSlideSeconds = 0.25;
  static constexpr int kDefaultSeconds = 2;
  // A tappable tip with a longer duration stays until tapped or dismissed.
  static constexpr int kLongestTimedTappable = 59;
  static constexpr double kBackgroundAlpha = 0.7;
  static constexpr double kArrowFromRight = 30;
  static constexpr double kArrowWidth = 7;
  static constexpr double kArrowHeight = 11;

  using Action = std::function<void()>;

  [[nodiscard]] static std::shared_ptr<KRNavTipsView> shareInstance();
  KRNavTipsView();

  // Shows the strip in the host view for `duration` seconds after it has slid in. With an action it is
  // tappable: the action runs while the target lives, then the strip leaves.
  void showTipsWithTitle(const QString& title, int duration, const ui::View::Ptr& view,
                         std::weak_ptr<const void> target, Action action);
  // A plain tip, unless a tappable one shows.
  static void showTipsWithTitle(const QString& title, int duration, const ui::View::Ptr& view);
  static void showTipsWithTitle(const QString& title, const ui::View::Ptr& view);
  // A tappable tip that stays until tapped or dismissed, unless a tappable one shows already.
  static void showTipsWithTitle(const QString& title, const ui::View::Ptr& view, std::weak_ptr<const void> target,
                                Action action);
  // Slides the strip out and removes it.
  static void dismiss();
  void handleAction();

  [[nodiscard]] int type() const { return type_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& accessoryView() const { return accessoryView_; }
  [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& gesture() const { return gesture_; }

 private:
  void build();
  void slideOut();
  // The strip's height for the title already set, at the width.
  [[nodiscard]] double heightForTitle(double width) const;

  int type_ = kNeverShown;
  std::shared_ptr<ui::ImageView> backgroundView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::ImageView> accessoryView_;
  std::shared_ptr<ui::TapGestureRecognizer> gesture_;
  Action action_;
  std::weak_ptr<const void> target_;
  // Each show and dismissal moves it on, so the end of an older slide changes nothing.
  std::uint64_t generation_ = 0;
};
