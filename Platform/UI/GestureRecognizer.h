#pragma once

#include <memory>

namespace ui {

class View;

// A recogniser attached to a view. Views keep their list; touch delivery and the kinds of recognisers build
// on this base.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  GestureRecognizer() = default;
  virtual ~GestureRecognizer() = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  [[nodiscard]] std::shared_ptr<View> view() const { return view_.lock(); }
  [[nodiscard]] bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

 protected:
  // Called after the recogniser joins a view, and with null after it leaves one.
  virtual void didMoveToView(const std::shared_ptr<View>& view) {}

 private:
  friend class View;
  std::weak_ptr<View> view_;
  bool enabled_ = true;
};

}  // namespace ui
