#pragma once

#include "Platform/UI/Gestures/PanGestureRecognizer.h"

// A pan that settles on one direction at the first move of a touch sequence and keeps it until the touches
// end or are cancelled, so an owner can tell vertical drags from horizontal ones.
class KRDirectionPanGestureRecognizer : public ui::PanGestureRecognizer {
 public:
  // The swipe direction values.
  enum Direction : int { kUndecided = 0, kRight = 1, kLeft = 2, kUp = 4, kDown = 8 };

  using ui::PanGestureRecognizer::PanGestureRecognizer;

  [[nodiscard]] int direction() const { return direction_; }
  // Whether the direction is still to be decided in this touch sequence.
  [[nodiscard]] bool firstRecognizer() const { return firstRecognizer_; }
  [[nodiscard]] int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
  void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

 private:
  int direction_ = kUndecided;
  bool firstRecognizer_ = true;
  int tag_ = 0;
};
