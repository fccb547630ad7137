#pragma once

#include "Platform/UI/Animation/LayerAnimation.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <functional>

namespace ui {

// Options of view animations and transitions; the platform's values.
enum ViewAnimationOptions : unsigned {
  ViewAnimationOptionLayoutSubviews = 1u << 0,
  ViewAnimationOptionAllowUserInteraction = 1u << 1,
  ViewAnimationOptionBeginFromCurrentState = 1u << 2,
  ViewAnimationOptionRepeat = 1u << 3,
  ViewAnimationOptionAutoreverse = 1u << 4,
  ViewAnimationOptionShowHideTransitionViews = 1u << 8,
  ViewAnimationOptionCurveEaseInOut = 0u << 16,
  ViewAnimationOptionCurveEaseIn = 1u << 16,
  ViewAnimationOptionCurveEaseOut = 2u << 16,
  ViewAnimationOptionCurveLinear = 3u << 16,
  ViewAnimationOptionTransitionNone = 0u << 20,
  ViewAnimationOptionTransitionFlipFromLeft = 1u << 20,
  ViewAnimationOptionTransitionFlipFromRight = 2u << 20,
  ViewAnimationOptionTransitionCurlUp = 3u << 20,
  ViewAnimationOptionTransitionCurlDown = 4u << 20,
  ViewAnimationOptionTransitionCrossDissolve = 5u << 20,
  ViewAnimationOptionTransitionFlipFromTop = 6u << 20,
  ViewAnimationOptionTransitionFlipFromBottom = 7u << 20,
};

// Block animations of views. Inside `animations`, changes of frame, bounds (a scroll view's content offset),
// centre, transform, alpha and background colour take effect in the model at once, and the screen moves from
// the old to the new value over the duration. Completions run on the main loop when the last of the block's
// animations ends (finished) or is replaced or removed (not finished); a block that changes nothing completes
// on the next turn. Transitions cross-fade the old look of a view into the new (curl and flip included).
class ViewAnimation final {
 public:
  using Animations = std::function<void()>;
  using Completion = std::function<void(bool finished)>;
  using DidStop = std::function<void(const QString& animationId, bool finished)>;

  static void animateWithDuration(double duration, const Animations& animations, Completion completion = {});
  static void animateWithDuration(double duration, double delay, unsigned options, const Animations& animations,
                                  Completion completion = {});
  static void transitionWithView(const View::Ptr& view, double duration, unsigned options, const Animations& animations,
                                 Completion completion = {});
  // Puts `to` in the place of `from` (or shows and hides them with ShowHideTransitionViews).
  static void transitionFromView(const View::Ptr& from, const View::Ptr& to, double duration, unsigned options,
                                 Completion completion = {});
  static void performWithoutAnimation(const Animations& actions);
  static void setAnimationsEnabled(bool enabled);
  [[nodiscard]] static bool areAnimationsEnabled();

  // Begin/commit style: the changes between the two calls form one animation.
  static void beginAnimations(const QString& animationId);
  static void setAnimationDuration(double duration);
  static void setAnimationDelay(double delay);
  static void setAnimationCurve(AnimationCurve curve);
  static void setAnimationBeginsFromCurrentState(bool on);
  static void setAnimationRepeatAutoreverses(bool on);
  static void setAnimationDidStop(DidStop didStop);
  static void commitAnimations();

  // A value that is not a layer property (an animated scroll offset with its scroll calls): `step` gets the
  // eased progress 0...1 about sixty times a second of the clock, and 1 at the end.
  static void animateProgress(double duration, AnimationCurve curve, std::function<void(double progress)> step,
                              Completion completion = {});

  [[nodiscard]] static AnimationCurve curveOfOptions(unsigned options);
  [[nodiscard]] static QString keyOf(LayerProperty property);
};

}  // namespace ui
