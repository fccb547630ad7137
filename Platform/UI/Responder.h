#pragma once

#include <memory>

namespace ui {

class Window;

// Something that takes part in the responder chain: views, windows and (later) view controllers. The first
// responder lives in the window; becoming it asks the current one to resign first.
class Responder : public std::enable_shared_from_this<Responder> {
 public:
  Responder() = default;
  virtual ~Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  [[nodiscard]] virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

  [[nodiscard]] virtual bool canBecomeFirstResponder() const { return false; }
  [[nodiscard]] virtual bool canResignFirstResponder() const { return true; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  [[nodiscard]] bool isFirstResponder() const;

 protected:
  // The window that would hold this responder's first-responder status; none when detached.
  [[nodiscard]] virtual std::shared_ptr<Window> firstResponderHost() const { return nullptr; }
};

}  // namespace ui
