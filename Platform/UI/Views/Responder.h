#pragma once

#include "Platform/UI/Gestures/Touch.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace ui {

class Event;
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

  // Touches a view did not handle go on to the next responder.
  virtual void touchesBegan(const TouchSet& touches, const Event* event);
  virtual void touchesMoved(const TouchSet& touches, const Event* event);
  virtual void touchesEnded(const TouchSet& touches, const Event* event);
  virtual void touchesCancelled(const TouchSet& touches, const Event* event);

  // A named event raised by a view (a cell, a bubble) that climbs the chain until a responder that handles it
  // overrides this and does not pass it on; at the end of the chain it is dropped.
  virtual void routerEventWithName(const QString& name, const QVariantMap& userInfo);

 protected:
  // The window that would hold this responder's first-responder status; none when detached.
  [[nodiscard]] virtual std::shared_ptr<Window> firstResponderHost() const { return nullptr; }
};

}  // namespace ui
