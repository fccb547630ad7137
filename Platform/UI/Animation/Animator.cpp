/*
 * Keeps the list of layer animations and works out from it, on demand, what an animated property
 * shows at a moment, while the layer's model value stays as it is. Layer's animation methods
 * forward here: add() enters an animation and schedules its end on the main run loop, finish()
 * closes it on time and stop() closes it early. presentationValue() lays the entries over the
 * model, and PresentationScope writes the results into the layers for as long as it lives. Entries
 * hold their layers weakly, so an animation does not keep a layer alive.
 */
#include "Platform/UI/Animation/Animator.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Platform/UI/Views/View.h"

#include <algorithm>

namespace ui {

Animator& Animator::shared() {
  static Animator animator;
  return animator;
}

AnimationValue Animator::modelValue(const Layer& layer, LayerProperty property) {
  switch (property) {
    case LayerProperty::Bounds:
      return layer.bounds();
    case LayerProperty::Position:
      return layer.position();
    case LayerProperty::Transform:
      return layer.affineTransform();
    case LayerProperty::Opacity:
      return layer.opacity();
    case LayerProperty::BackgroundColor:
      // An unset background reads as clear so that it can be animated; PresentationScope saves the
      // optional separately to restore the unset state.
      return layer.backgroundColor().value_or(Color::clear());
  }
  return 0.0;
}

// A value whose type does not fit the property is ignored.
void Animator::setModelValue(Layer& layer, LayerProperty property, const AnimationValue& value) {
  switch (property) {
    case LayerProperty::Bounds:
      if (const auto* r = std::get_if<Rect>(&value)) {
        layer.setBounds(*r);
      }
      break;
    case LayerProperty::Position:
      if (const auto* p = std::get_if<Point>(&value)) {
        layer.setPosition(*p);
      }
      break;
    case LayerProperty::Transform:
      if (const auto* t = std::get_if<AffineTransform>(&value)) {
        layer.setAffineTransform(*t);
      }
      break;
    case LayerProperty::Opacity:
      if (const auto* o = std::get_if<double>(&value)) {
        layer.setOpacity(*o);
      }
      break;
    case LayerProperty::BackgroundColor:
      if (const auto* c = std::get_if<Color>(&value)) {
        layer.setBackgroundColor(*c);
      }
      break;
  }
}

void Animator::add(Layer& layer, const std::shared_ptr<LayerAnimation>& animation, const QString& key) {
  if (!animation) {
    return;
  }
  const auto property = animation->property();
  // A key names one animation per layer, so the old one is stopped first. Animations with an empty
  // key never replace each other and can run side by side.
  if (!key.isEmpty()) {
    remove(layer, key);
  }
  // Without a property there is nothing to show, but the completion is still told, on a later turn
  // of the loop.
  if (!property) {
    if (auto done = animation->completion()) {
      fnd::RunLoop::main().post([done] { done(true); });
    }
    return;
  }
  const double now = fnd::Clock::now();
  Running r;
  r.id = nextId_++;
  // The raw pointer serves to compare addresses; the weak one tells whether the layer still lives,
  // since a new layer may get a dead one's address.
  r.layer = layer.weak_from_this();
  r.raw = &layer;
  r.key = key;
  r.animation = animation;
  r.property = *property;
  // Starts from the value shown now, not the model, so an animation added while another moves the
  // same property picks up where that one stands.
  r.start = animation->partOf(presentationValue(layer, *property));
  r.begin = now + animation->beginOffset();
  // In this mode no time passes. An endless animation is dropped, and one that stays after
  // completion is entered as already over: at time 100 with an active duration of 0.3 it begins at
  // 99.7.
  if (immediate_) {
    if (animation->isEndless()) {
      return;
    }
    if (!animation->isRemovedOnCompletion()) {
      r.begin = now - animation->activeDuration();
      r.ended = true;
      running_.push_back(r);
    }
    if (auto done = animation->completion()) {
      fnd::RunLoop::main().post([done] { done(true); });
    }
    return;
  }
  FrameScheduler::setNeedsFrame();
  if (!animation->isEndless()) {
    // The task holds the id because entries move when the vector changes. With now at 100, an
    // offset of 0.2 and an active duration of 0.3, it runs at 100.5. Endless animations get no
    // task and last until they are removed or reset.
    const std::uint64_t id = r.id;
    r.endTask = fnd::RunLoop::main().schedule(r.begin + animation->activeDuration(), [this, id] { finish(id); });
  }
  running_.push_back(std::move(r));
}

void Animator::finish(std::uint64_t id) {
  auto it = std::find_if(running_.begin(), running_.end(), [id](const Running& r) { return r.id == id; });
  if (it == running_.end()) {
    return;
  }
  // An entry kept after completion goes on giving its value but no longer asks for frames or
  // blocks interaction. Clearing endTask keeps stop() from cancelling a task that has already run.
  it->ended = true;
  it->endTask = 0;
  FrameScheduler::setNeedsFrame();
  // Copied before the entry may be erased, and called last, because the completion may add or
  // remove animations and so invalidate the iterator.
  const auto done = it->animation->completion();
  if (it->animation->isRemovedOnCompletion()) {
    running_.erase(it);
  }
  if (done) {
    done(true);
  }
}

// Erases the entry, so the iterator passed in and those after it are invalid on return.
void Animator::stop(std::vector<Running>::iterator it) {
  if (it->endTask != 0) {
    fnd::RunLoop::main().cancel(it->endTask);
  }
  const bool ended = it->ended;
  const auto done = it->animation->completion();
  running_.erase(it);
  FrameScheduler::setNeedsFrame();
  // An ended entry has had its completion with true and must not be told again.
  if (!ended && done) {
    // The platform tells of an interrupted animation on a later turn of the loop, never inside the call.
    fnd::RunLoop::main().post([done] { done(false); });
  }
}

void Animator::remove(const Layer& layer, const QString& key) {
  auto it = std::find_if(running_.begin(), running_.end(),
                         [&](const Running& r) { return r.raw == &layer && r.key == key && !r.layer.expired(); });
  if (it != running_.end()) {
    stop(it);
  }
}

void Animator::removeAll(const Layer& layer) {
  for (auto it = running_.begin(); it != running_.end();) {
    if (it->raw == &layer && !it->layer.expired()) {
      stop(it);
      // stop() invalidated the iterator, so the search begins again from the front.
      it = running_.begin();
    } else {
      ++it;
    }
  }
}

std::shared_ptr<LayerAnimation> Animator::find(const Layer& layer, const QString& key) const {
  for (const auto& r : running_) {
    if (r.raw == &layer && r.key == key && !r.layer.expired()) {
      return r.animation;
    }
  }
  return nullptr;
}

std::vector<QString> Animator::keys(const Layer& layer) const {
  std::vector<QString> out;
  for (const auto& r : running_) {
    if (r.raw == &layer && !r.key.isEmpty() && !r.layer.expired()) {
      out.push_back(r.key);
    }
  }
  return out;
}

// Time counts from r.begin and is negative during the begin offset: -0.2 when 0.2 seconds remain.
// No value means the animation adds nothing at that time.
std::optional<AnimationValue> Animator::valueOf(const Running& r, const AnimationValue& model, double now) const {
  return r.animation->valueAt(now - r.begin, r.start, r.animation->partOf(model));
}

AnimationValue Animator::presentationValue(const Layer& layer, LayerProperty property) const {
  const AnimationValue model = modelValue(layer, property);
  AnimationValue value = model;
  const double now = fnd::Clock::now();
  for (const auto& r : running_) {
    if (r.raw != &layer || r.property != property || r.layer.expired()) {
      continue;
    }
    // Entries apply in the order they were added, each on top of the result so far, but each heads
    // for the model's value and not for that result.
    if (auto part = valueOf(r, model, now)) {
      value = r.animation->applyTo(value, *part);
    }
  }
  return value;
}

// Climbs the superlayers up to a layer that belongs to a view, then that view's superviews. One
// hidden or transparent step, or no window at the end, means that nothing is seen.
bool Animator::shows(const Layer& layer) const {
  const auto transparent = [this](const Layer& l) {
    if (l.opacity() > 0) return false;
    // A layer with model opacity 0 may still be visible while an opacity animation is on it, as in
    // a fade-out from 1 to 0.
    return std::none_of(running_.begin(), running_.end(), [&](const Running& r) {
      return r.raw == &l && r.property == LayerProperty::Opacity && !r.layer.expired();
    });
  };
  const Layer* l = &layer;
  while (true) {
    if (l->isHidden() || transparent(*l)) return false;
    if (const auto view = l->delegateView()) {
      for (auto v = view->superview(); v; v = v->superview()) {
        if (v->isHidden() || transparent(*v->layer())) return false;
      }
      return view->window() != nullptr;
    }
    const auto above = l->superlayer();
    if (!above) return false;
    l = above.get();
  }
}

// Animations on layers out of sight ask for no frames; their completions still come, since the end
// task runs on the run loop.
bool Animator::needsFrames() const {
  return std::any_of(running_.begin(), running_.end(), [this](const Running& r) {
    if (r.ended) return false;
    const auto layer = r.layer.lock();
    return layer && shows(*layer);
  });
}

bool Animator::blocksInteraction(const View& view) const {
  if (running_.empty()) {
    return false;
  }
  const double now = fnd::Clock::now();
  for (const View* v = &view; v != nullptr;) {
    for (const auto& r : running_) {
      // The clock is asked as well because the end task can run late: with begin 100 and active
      // duration 0.3, blocking stops at 100.3 even if finish() has not run. The wait before begin
      // blocks too.
      if (r.raw == v->layer().get() && !r.ended && !r.animation->allowsInteraction() &&
          now < r.begin + r.animation->activeDuration()) {
        return true;
      }
    }
    auto parent = v->superview();
    v = parent.get();
  }
  return false;
}

// Drops all animations without telling their completions, and leaves immediate mode.
void Animator::reset() {
  for (const auto& r : running_) {
    if (r.endTask != 0) {
      fnd::RunLoop::main().cancel(r.endTask);
    }
  }
  running_.clear();
  immediate_ = false;
}

Animator::PresentationScope::PresentationScope() {
  auto& animator = Animator::shared();
  if (animator.running_.empty()) {
    return;
  }
  struct Pending {
    std::shared_ptr<Layer> layer;
    LayerProperty property;
    AnimationValue value;
  };
  // The shown values are collected before the first is written, as presentationValue() reads the
  // model that the writes replace. Each pair of layer and property appears once, since that value
  // already merges its animations.
  std::vector<Pending> pending;
  for (const auto& r : animator.running_) {
    auto layer = r.layer.lock();
    if (!layer) {
      continue;
    }
    const bool seen = std::any_of(pending.begin(), pending.end(),
                                  [&](const Pending& p) { return p.layer == layer && p.property == r.property; });
    if (!seen) {
      pending.push_back({layer, r.property, animator.presentationValue(*layer, r.property)});
    }
  }
  if (pending.empty()) {
    return;
  }
  // The hook is taken off so that these passing writes are not reported as model changes; it stays
  // off until the scope ends.
  hook_ = Layer::changeHookForScope();
  Layer::setChangeHook(nullptr);
  const FrameScheduler::Quiet quiet;
  for (const auto& p : pending) {
    saved_.push_back({p.layer, p.property, modelValue(*p.layer, p.property), p.layer->backgroundColor()});
    setModelValue(*p.layer, p.property, p.value);
  }
}

Animator::PresentationScope::~PresentationScope() {
  const FrameScheduler::Quiet quiet;
  // Restored in the reverse order of writing.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->property == LayerProperty::BackgroundColor) {
      it->layer->setBackgroundColor(it->background);
    } else {
      setModelValue(*it->layer, it->property, it->model);
    }
  }
  // Something was saved exactly when the constructor took the hook off, so an idle scope leaves
  // the hook alone.
  if (!saved_.empty()) {
    Layer::setChangeHook(hook_);
  }
}

// The layer must be owned by a shared_ptr; otherwise the animator's weak pointer is empty and the
// animation is treated as one whose layer is gone.
void Layer::addAnimation(const std::shared_ptr<LayerAnimation>& animation, const QString& key) {
  Animator::shared().add(*this, animation, key);
}

void Layer::removeAnimationForKey(const QString& key) { Animator::shared().remove(*this, key); }

void Layer::removeAllAnimations() { Animator::shared().removeAll(*this); }

std::shared_ptr<LayerAnimation> Layer::animationForKey(const QString& key) const {
  return Animator::shared().find(*this, key);
}

}  // namespace ui
