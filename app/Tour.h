#pragma once

#include "Classes/shell/KRAppDelegate.h"

#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The offscreen tour: the launched application driven like a person would, with touches and key presses on
// the real views, one screenshot per stop (NN-name.png) into a folder. Time runs on the virtual clock, moved on
// by the real time that passes while the tour waits for the services, so animations end exactly and every run
// draws the same frames; a wait that runs past its time-out fails the stop, and so does a screen that, left alone,
// draws frames showing nothing new (rest()).
//
// A stop is its name and what it does to reach its screen; each tab's stops are in app/tour/, and stops() puts
// them in the one order they run in. A stop that cannot reach its screen fails the tour; a stop whose way in does
// not exist yet (a screen still to come) answers Skipped and writes nothing.
class Tour final {
 public:
  enum class Outcome { Reached, Skipped, Failed };
  struct Stop {
    QString name;
    std::function<Outcome(Tour&)> go;
  };

  // Who signs in: the configuration's "demo" section (email, password, gender 1 or 2). With the partner, the
  // couple stops run too: the partner's phone tours at the same time against the same services, and each phone
  // sends its chat message and note, then waits for the other's.
  Tour(std::shared_ptr<KRAppDelegate> delegate, QString folder, bool withPartner = false);

  // Runs every stop in order; 0 when all were reached or skipped, 1 at the first failure (named on stderr).
  int run();
  [[nodiscard]] static std::vector<Stop> stops();

  // What stops use.
  [[nodiscard]] const std::shared_ptr<KRAppDelegate>& delegate() const { return delegate_; }
  [[nodiscard]] std::shared_ptr<ui::Window> window() const { return delegate_->window(); }
  [[nodiscard]] bool withPartner() const { return withPartner_; }
  // When the tour began, in real seconds since 1970: what the services stamped before it is an earlier run's.
  [[nodiscard]] qint64 startedAt() const { return startedAt_; }
  // Moves virtual time on by `seconds` in small steps, turning the event loop between them; no faster than real
  // time while a request or a background job is under way.
  void settle(double seconds = 1.0);
  // Turns the loop until the condition holds; false after `realSeconds` of real time.
  bool waitFor(const std::function<bool()>& condition, double realSeconds = 15);
  void tap(const ui::View::Ptr& view);
  void tapAt(const ui::Point& windowPoint);
  void swipe(const ui::Point& from, const ui::Point& to);
  // Key presses into the first responder; false when it took none.
  bool type(const QString& text);
  // The first view, depth first from the window, of the class.
  template <class T>
  [[nodiscard]] std::shared_ptr<T> find() const {
    std::vector<ui::View::Ptr> stack{window()};
    while (!stack.empty()) {
      const auto view = stack.back();
      stack.pop_back();
      if (auto hit = std::dynamic_pointer_cast<T>(view); hit && !view->isHidden()) return hit;
      for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
  }
  // Why the stop failed, for the message.
  Outcome fail(const QString& why);

  // What the screen drew while nobody touched it: frames drawn as the desktop window draws them (when a change or
  // an animation asks, sixty a second at most), and those of them that showed nothing new.
  struct Rest {
    int frames = 0;
    int idle = 0;
  };
  // Lets the screen rest for `seconds` of virtual time. A frame the same as the one before counts as idle unless it
  // ends a movement (the frame before it, a sixtieth of a second earlier, showed a change) or belongs to an animation
  // covered for less than a second.
  Rest rest(double seconds);

 private:
  std::shared_ptr<KRAppDelegate> delegate_;
  QString folder_;
  bool withPartner_ = false;
  qint64 startedAt_ = 0;
  QString failure_;
  double lastTurn_ = 0;
};
