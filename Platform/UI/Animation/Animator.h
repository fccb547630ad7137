#pragma once

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/LayerAnimation.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class View;

// Runs every layer animation of the program on fnd::Clock: it keeps the running ones, answers presentation
// values for rendering, and ends each animation with a run-loop task at its end time, so completions come in
// end-time order (ties in the order they were added) and a test that advances the virtual clock sees them
// exactly then. Tests may make animations finish at once: completions are then posted to the main queue in
// order; endless (repeating) animations then do not run at all.
class Animator final {
 public:
  [[nodiscard]] static Animator& shared();

  void add(Layer& layer, const std::shared_ptr<LayerAnimation>& animation, const QString& key);
  void remove(const Layer& layer, const QString& key);
  void removeAll(const Layer& layer);
  [[nodiscard]] std::shared_ptr<LayerAnimation> find(const Layer& layer, const QString& key) const;
  [[nodiscard]] std::vector<QString> keys(const Layer& layer) const;

  [[nodiscard]] bool hasRunningAnimations() const { return !running_.empty(); }
  // Whether an animation in flight moves something the screen shows: a layer in a window, neither it nor a layer
  // above it hidden or, unless its opacity is animated, transparent. The screen then wants every frame.
  [[nodiscard]] bool needsFrames() const;
  // The property as the screen shows it now.
  [[nodiscard]] AnimationValue presentationValue(const Layer& layer, LayerProperty property) const;
  // Whether a running animation of the view, or of a view above it, keeps touches away.
  [[nodiscard]] bool blocksInteraction(const View& view) const;

  // Test hook.
  void setCompletesImmediately(bool on) { immediate_ = on; }
  [[nodiscard]] bool completesImmediately() const { return immediate_; }
  // Test hook: forgets every animation without calling completions.
  void reset();

  // Puts presentation values into the animated layers for one render and the model values back after.
  class PresentationScope final {
   public:
    PresentationScope();
    ~PresentationScope();
    PresentationScope(const PresentationScope&) = delete;
    PresentationScope& operator=(const PresentationScope&) = delete;

   private:
    struct Saved {
      std::shared_ptr<Layer> layer;
      LayerProperty property;
      AnimationValue model;
      std::optional<Color> background;
    };
    std::vector<Saved> saved_;
    Layer::ChangeHook hook_ = nullptr;
  };

  [[nodiscard]] static AnimationValue modelValue(const Layer& layer, LayerProperty property);
  static void setModelValue(Layer& layer, LayerProperty property, const AnimationValue& value);

  Animator(const Animator&) = delete;
  Animator& operator=(const Animator&) = delete;

 private:
  Animator() = default;

  struct Running {
    std::uint64_t id = 0;
    std::weak_ptr<Layer> layer;
    const Layer* raw = nullptr;
    QString key;
    std::shared_ptr<LayerAnimation> animation;
    LayerProperty property = LayerProperty::Opacity;
    double begin = 0;
    AnimationValue start;
    fnd::RunLoop::TaskId endTask = 0;
    bool ended = false;
  };

  void finish(std::uint64_t id);
  void stop(std::vector<Running>::iterator it);
  [[nodiscard]] bool shows(const Layer& layer) const;
  [[nodiscard]] std::optional<AnimationValue> valueOf(const Running& r, const AnimationValue& model, double now) const;

  std::vector<Running> running_;
  std::uint64_t nextId_ = 1;
  bool immediate_ = false;
};

}  // namespace ui
