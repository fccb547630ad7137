#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/Widgets/ProgressHUD.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

struct Record {
  QMutex mutex;
  QList<KRToast::Shown> history;
};

Record& record() {
  static Record r;
  return r;
}

// Views live on the main thread; a toast asked for elsewhere is shown from there.
void onMain(std::function<void()> work) {
  if (fnd::Thread::isMainThread()) {
    work();
  } else {
    fnd::DispatchQueue::mainQueue()->async(std::move(work));
  }
}

void present(KRToast::Kind kind, const QString& text, float progress) {
  {
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.history.append(KRToast::Shown{kind, text, progress});
  }
  switch (kind) {
    case KRToast::Kind::Status:
      ui::ProgressHUD::showWithStatus(text);
      break;
    case KRToast::Kind::Success:
      ui::ProgressHUD::showSuccessWithStatus(text);
      break;
    case KRToast::Kind::Error:
      ui::ProgressHUD::showErrorWithStatus(text);
      break;
    case KRToast::Kind::Progress:
      ui::ProgressHUD::showProgress(progress, text);
      break;
  }
}

// A held error stays up for its display time: what is asked meanwhile waits for its end (the last ask only, as
// each replaces the one before). Main thread only.
struct Hold {
  bool active = false;
  unsigned generation = 0;
  std::function<void()> waiting;
};

Hold& hold() {
  static Hold h;
  return h;
}

// Runs the ask now, or keeps it for the end of a hold.
void ask(std::function<void()> work) {
  Hold& h = hold();
  if (h.active) {
    h.waiting = std::move(work);
  } else {
    work();
  }
}

void show(KRToast::Kind kind, const QString& text, float progress = 0) {
  onMain([kind, text, progress] { ask([kind, text, progress] { present(kind, text, progress); }); });
}

}  // namespace

void KRToast::showStatusWithString(const QString& text) { show(Kind::Status, text); }
void KRToast::showSuccessWithString(const QString& text) { show(Kind::Success, text); }
void KRToast::showErrorWithString(const QString& text) { show(Kind::Error, text); }
void KRToast::showHeldErrorWithString(const QString& text) {
  onMain([text] {
    Hold& h = hold();
    present(Kind::Error, text, 0);
    h.active = true;
    const unsigned generation = ++h.generation;
    fnd::DispatchQueue::mainQueue()->after(ui::ProgressHUD::displayDurationForString(text), [generation] {
      Hold& held = hold();
      if (held.generation != generation) return;
      held.active = false;
      if (auto waiting = std::exchange(held.waiting, nullptr)) waiting();
    });
  });
}
void KRToast::showProgress(float progress, const QString& string) {
  show(Kind::Progress, string, std::clamp(progress, 0.0f, 1.0f));
}

void KRToast::dismiss() {
  onMain([] { ask([] { ui::ProgressHUD::dismiss(); }); });
}

std::optional<KRToast::Shown> KRToast::current() {
  const auto hud = ui::ProgressHUD::shared();
  switch (hud->kind()) {
    case ui::ProgressHUD::Kind::None:
      return std::nullopt;
    case ui::ProgressHUD::Kind::Status:
      return Shown{Kind::Status, hud->status(), 0};
    case ui::ProgressHUD::Kind::Success:
      return Shown{Kind::Success, hud->status(), 0};
    case ui::ProgressHUD::Kind::Error:
      return Shown{Kind::Error, hud->status(), 0};
    case ui::ProgressHUD::Kind::Progress:
      return Shown{Kind::Progress, hud->status(), static_cast<float>(hud->progress())};
  }
  return std::nullopt;
}

QList<KRToast::Shown> KRToast::history() {
  Record& r = record();
  QMutexLocker lock(&r.mutex);
  return r.history;
}

void KRToast::clearHistory() {
  {
    Hold& h = hold();
    h.active = false;
    ++h.generation;
    h.waiting = nullptr;
  }
  {
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.history.clear();
  }
  ui::ProgressHUD::resetForTesting();
}
