/*
 * Turns ordinary layer changes made inside a block into animations. Each block, or begin/commit
 * pair, puts a context on a stack, and a hook in Layer notes the old value of what changes into
 * the top one. Committing compares old and current values, hands the Animator one animation per
 * real difference and reports once when the last has stopped. View transitions instead take a
 * picture of the old look, make the changes unanimated and fade the picture out on top. Progress
 * animations have no layer and call a step function from run-loop tasks. The stack and the enabled
 * switch are shared by the whole program, so begin and commit must pair up.
 */
#include "Platform/UI/Animation/ViewAnimation.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// What a property held before its first change in a block. The raw pointer is only compared; the
// layer itself is reached through the weak one, so a noted change does not keep it alive.
struct Change {
  std::weak_ptr<Layer> layer;
  const Layer* raw = nullptr;
  LayerProperty property = LayerProperty::Opacity;
  AnimationValue old;
};

// The settings and noted changes of one open block. The defaults matter for beginAnimations, whose
// setters overwrite them one at a time; options 0 means the EaseInOut curve and no flags.
struct Context {
  double duration = 0.2;
  double delay = 0;
  unsigned options = 0;
  bool enabled = true;
  QString id;
  ViewAnimation::DidStop didStop;
  std::vector<Change> changes;
};

// Counts the animations of one block down to its completion.
struct Group {
  ViewAnimation::Completion completion;
  int pending = 0;
  bool finished = true;
  void stopped(bool done) {
    // One animation cut short makes the whole block unfinished, though the completion still waits
    // for the others: of two, the first leaves pending at 1 and the second calls it.
    finished = finished && done;
    if (--pending == 0 && completion) {
      // Moved out first, so the group no longer holds the completion while it runs.
      auto c = std::move(completion);
      c(finished);
    }
  }
};

std::vector<Context>& stack() {
  static std::vector<Context> contexts;
  return contexts;
}

bool& enabledFlag() {
  static bool enabled = true;
  return enabled;
}

void recordChange(Layer& layer, LayerProperty property) {
  auto& contexts = stack();
  // Only the innermost block notes a change. A disabled one on top therefore hides the change from
  // the blocks around it as well.
  if (contexts.empty() || !contexts.back().enabled) {
    return;
  }
  auto& changes = contexts.back().changes;
  // Only the first old value counts: an opacity going from 1 to 0.5 to 0 in one block animates
  // from 1.
  const bool known = std::any_of(changes.begin(), changes.end(),
                                 [&](const Change& c) { return c.raw == &layer && c.property == property; });
  // A layer that no shared_ptr owns is skipped, as commit could not lock it later.
  auto weak = layer.weak_from_this();
  if (known || weak.expired()) {
    return;
  }
  // The model value is read as the old one, so the hook has to run before the layer stores the new
  // value.
  changes.push_back({weak, &layer, property, Animator::modelValue(layer, property)});
}

void push(Context ctx) {
  // The global switch is read when the block opens; changing it later does not affect blocks
  // already open.
  ctx.enabled = ctx.enabled && enabledFlag();
  stack().push_back(std::move(ctx));
  Layer::setChangeHook(&recordChange);
}

// Needs an open context. The hook is removed only with the last one, so an enclosing block goes on
// noting changes.
Context pop() {
  Context ctx = std::move(stack().back());
  stack().pop_back();
  if (stack().empty()) {
    Layer::setChangeHook(nullptr);
  }
  return ctx;
}

void postCompletion(ViewAnimation::Completion completion, bool finished = true) {
  if (completion) {
    // Posted instead of called, so the completion does not run inside the call that asked for it.
    fnd::RunLoop::main().post([completion = std::move(completion), finished] { completion(finished); });
  }
}

void commit(Context ctx, ViewAnimation::Completion completion) {
  auto group = std::make_shared<Group>();
  group->completion = std::move(completion);
  auto& animator = Animator::shared();
  std::vector<std::pair<std::shared_ptr<Layer>, std::shared_ptr<LayerAnimation>>> made;
  // Without animation nothing else is needed here: the model already holds the new values.
  if (ctx.enabled && ctx.duration > 0) {
    for (const auto& change : ctx.changes) {
      auto layer = change.layer.lock();
      if (!layer) {
        continue;
      }
      const AnimationValue now = Animator::modelValue(*layer, change.property);
      // A property that was changed and then put back needs no animation.
      if (now == change.old) {
        continue;
      }
      const QString key = ViewAnimation::keyOf(change.property);
      auto anim = LayerAnimation::animationWithKeyPath(key);
      const bool fromCurrent = (ctx.options & ViewAnimationOptionBeginFromCurrentState) != 0;
      // An opacity on its way from 0 to 1 that shows 0.4 when it is sent back to 0 starts from 0.4
      // with this option, and from its old model value 1 without it.
      anim->setFromValue(fromCurrent && animator.find(*layer, key) ? animator.presentationValue(*layer, change.property)
                                                                   : change.old);
      anim->setToValue(now);
      anim->setDuration(ctx.duration);
      anim->setBeginOffset(std::max(0.0, ctx.delay));
      anim->setCurve(ViewAnimation::curveOfOptions(ctx.options));
      if ((ctx.options & ViewAnimationOptionRepeat) != 0) {
        anim->setRepeatCount(LayerAnimation::forever());
      }
      anim->setAutoreverses((ctx.options & ViewAnimationOptionAutoreverse) != 0);
      // The model has the new value from the start, so the backward fill is what keeps the old
      // look on screen during the delay.
      anim->setFillMode(LayerAnimation::FillMode::Both);
      anim->setAllowsInteraction((ctx.options & ViewAnimationOptionAllowUserInteraction) != 0);
      anim->setCompletion([group](bool finished) { group->stopped(finished); });
      made.emplace_back(layer, anim);
    }
  }
  // The block's own completion runs before didStop, and both hear the same result.
  if (ctx.didStop) {
    auto inner = std::move(group->completion);
    group->completion = [inner = std::move(inner), didStop = ctx.didStop, id = ctx.id](bool finished) {
      if (inner) {
        inner(finished);
      }
      didStop(id, finished);
    };
  }
  // With nothing to animate no animation would ever report back, so the completion is posted here
  // as finished.
  if (made.empty()) {
    postCompletion(std::move(group->completion));
    return;
  }
  // The count has to be complete before the first add, or an animation that stops early could
  // bring it to 0 too soon.
  group->pending = int(made.size());
  for (const auto& [layer, anim] : made) {
    animator.add(*layer, anim, anim->keyPath());
  }
}

// A still picture of the old look, laid over the new and faded out.
View::Ptr fadeOverlay(const Image::Ptr& picture, const Rect& frame) {
  auto overlay = std::make_shared<View>(frame);
  overlay->layer()->setContents(picture);
  overlay->setUserInteractionEnabled(false);
  return overlay;
}

void fadeOut(const View::Ptr& overlay, double duration, unsigned options, ViewAnimation::Completion completion) {
  auto anim = LayerAnimation::animationWithKeyPath(QStringLiteral("opacity"));
  anim->setFromValue(1.0);
  anim->setToValue(0.0);
  anim->setDuration(duration);
  anim->setCurve(ViewAnimation::curveOfOptions(options));
  anim->setFillMode(LayerAnimation::FillMode::Forwards);
  anim->setAllowsInteraction((options & ViewAnimationOptionAllowUserInteraction) != 0);
  // The capture keeps the overlay alive until the animation stops. It leaves its superview before
  // the caller's completion runs.
  anim->setCompletion([overlay, completion = std::move(completion)](bool finished) {
    overlay->removeFromSuperview();
    if (completion) {
      completion(finished);
    }
  });
  // The overlay's own alpha is 0 so that, once the animation is gone, it shows nothing even for a moment.
  ViewAnimation::performWithoutAnimation([&] { overlay->setAlpha(0); });
  // A key of its own keeps this animation apart from block animations, which use "opacity" for the
  // same property.
  Animator::shared().add(*overlay->layer(), anim, QStringLiteral("transition"));
}

}  // namespace

// The names double as key paths, so they must match the ones LayerAnimation::property knows.
QString ViewAnimation::keyOf(LayerProperty property) {
  switch (property) {
    case LayerProperty::Bounds:
      return QStringLiteral("bounds");
    case LayerProperty::Position:
      return QStringLiteral("position");
    case LayerProperty::Transform:
      return QStringLiteral("transform");
    case LayerProperty::Opacity:
      return QStringLiteral("opacity");
    case LayerProperty::BackgroundColor:
      return QStringLiteral("backgroundColor");
  }
  return {};
}

AnimationCurve ViewAnimation::curveOfOptions(unsigned options) {
  // The curve sits in bits 16 and 17 as its enum number: 2 << 16 gives EaseOut.
  return static_cast<AnimationCurve>((options >> 16) & 0x3u);
}

void ViewAnimation::animateWithDuration(double duration, const Animations& animations, Completion completion) {
  animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void ViewAnimation::animateWithDuration(double duration, double delay, unsigned options, const Animations& animations,
                                        Completion completion) {
  Context ctx;
  ctx.duration = duration;
  ctx.delay = delay;
  ctx.options = options;
  push(std::move(ctx));
  if (animations) {
    animations();
  }
  // The context is off the stack before commit starts, so any later layer change belongs to the
  // enclosing block, if there is one.
  commit(pop(), std::move(completion));
}

void ViewAnimation::performWithoutAnimation(const Animations& actions) {
  Context ctx;
  // The disabled context stops the hook from noting anything, so what pop returns can be dropped.
  ctx.enabled = false;
  push(std::move(ctx));
  if (actions) {
    actions();
  }
  pop();
}

void ViewAnimation::setAnimationsEnabled(bool enabled) { enabledFlag() = enabled; }

bool ViewAnimation::areAnimationsEnabled() { return enabledFlag(); }

// The context stays open until commitAnimations. The setters below act on the innermost open
// context and do nothing when there is none.
void ViewAnimation::beginAnimations(const QString& animationId) {
  Context ctx;
  ctx.id = animationId;
  push(std::move(ctx));
}

void ViewAnimation::setAnimationDuration(double duration) {
  if (!stack().empty()) {
    stack().back().duration = duration;
  }
}

void ViewAnimation::setAnimationDelay(double delay) {
  if (!stack().empty()) {
    stack().back().delay = delay;
  }
}

void ViewAnimation::setAnimationCurve(AnimationCurve curve) {
  if (!stack().empty()) {
    auto& o = stack().back().options;
    // Both curve bits are cleared first, so the old curve does not mix with the new one and the
    // other flags stay.
    o = (o & ~(0x3u << 16)) | ((unsigned(curve) & 0x3u) << 16);
  }
}

void ViewAnimation::setAnimationBeginsFromCurrentState(bool on) {
  if (!stack().empty()) {
    auto& o = stack().back().options;
    o = on ? (o | ViewAnimationOptionBeginFromCurrentState) : (o & ~unsigned(ViewAnimationOptionBeginFromCurrentState));
  }
}

void ViewAnimation::setAnimationRepeatAutoreverses(bool on) {
  if (!stack().empty()) {
    auto& o = stack().back().options;
    o = on ? (o | ViewAnimationOptionAutoreverse) : (o & ~unsigned(ViewAnimationOptionAutoreverse));
  }
}

void ViewAnimation::setAnimationDidStop(DidStop didStop) {
  if (!stack().empty()) {
    stack().back().didStop = std::move(didStop);
  }
}

void ViewAnimation::commitAnimations() {
  if (!stack().empty()) {
    // There is no completion in this style; the caller hears of the end through didStop.
    commit(pop(), {});
  }
}

void ViewAnimation::transitionWithView(const View::Ptr& view, double duration, unsigned options,
                                       const Animations& animations, Completion completion) {
  if (!view) {
    return;
  }
  // Bits 20 to 22 hold the kind of transition. Here it only matters whether they are 0, as every
  // other kind gives the same fade.
  const unsigned kind = options & (0x7u << 20);
  const bool animated = kind != 0 && duration > 0 && enabledFlag() && !Animator::shared().completesImmediately();
  // The picture must be taken before the changes run, or it would show the new look.
  Image::Ptr before = animated ? view->snapshotImage() : nullptr;
  performWithoutAnimation(animations);
  if (!animated) {
    postCompletion(std::move(completion));
    return;
  }
  // The overlay becomes a child of the view, so it takes the bounds; transitionFromView lays it
  // beside the views and takes the frame.
  auto overlay = fadeOverlay(before, view->bounds());
  view->addSubview(overlay);
  fadeOut(overlay, duration, options, std::move(completion));
}

void ViewAnimation::transitionFromView(const View::Ptr& from, const View::Ptr& to, double duration, unsigned options,
                                       Completion completion) {
  if (!from || !to) {
    return;
  }
  auto superview = from->superview();
  const unsigned kind = options & (0x7u << 20);
  const bool animated =
      superview && kind != 0 && duration > 0 && enabledFlag() && !Animator::shared().completesImmediately();
  Image::Ptr before = animated ? from->snapshotImage() : nullptr;
  // Read before the swap below, which may take the view out of its superview.
  const Rect fromFrame = from->frame();
  if ((options & ViewAnimationOptionShowHideTransitionViews) != 0) {
    from->setHidden(true);
    to->setHidden(false);
  } else if (superview) {
    // The new view goes in first, because the old one marks its place and must still be there.
    superview->insertSubviewAbove(to, from);
    from->removeFromSuperview();
  }
  if (!animated) {
    postCompletion(std::move(completion));
    return;
  }
  auto overlay = fadeOverlay(before, fromFrame);
  // The picture has to lie above the new view to cover it while fading.
  superview->insertSubviewAbove(overlay, to);
  fadeOut(overlay, duration, options, std::move(completion));
}

void ViewAnimation::animateProgress(double duration, AnimationCurve curve, std::function<void(double)> step,
                                    Completion completion) {
  // Each scheduled task holds the driver, which keeps it alive between ticks; after the last tick
  // nothing is scheduled and it can go.
  struct Driver : std::enable_shared_from_this<Driver> {
    double start = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::Linear;
    std::function<void(double)> step;
    Completion completion;
    void tick() {
      const double now = fnd::Clock::now();
      // A zero duration or a passed end gives exactly 1, so the last step is 1 whatever the curve.
      const double t = duration > 0 && now < start + duration ? (now - start) / duration : 1;
      if (t >= 1) {
        if (step) {
          step(1);
        }
        if (completion) {
          completion(true);
        }
        return;
      }
      if (step) {
        step(LayerAnimation::ease(curve, std::max(0.0, t)));
      }
      // The next tick is never set past the end: 0.04 s is due at about 0, 0.017, 0.033 and 0.04
      // s.
      const double next = std::min(start + duration, fnd::Clock::now() + 1.0 / 60);
      fnd::RunLoop::main().schedule(next, [self = shared_from_this()] { self->tick(); });
    }
  };
  auto driver = std::make_shared<Driver>();
  driver->start = fnd::Clock::now();
  // With duration 0 the first tick is also the last: one step at 1, then the completion.
  driver->duration = Animator::shared().completesImmediately() || !enabledFlag() ? 0 : duration;
  driver->curve = curve;
  driver->step = std::move(step);
  driver->completion = std::move(completion);
  // Even the first step comes from the run loop, while the start time was already taken above, so
  // a wait in the queue counts towards the duration.
  fnd::RunLoop::main().post([driver] { driver->tick(); });
}

}  // namespace ui
