#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Thread.h"
#include "Platform/UI/Widgets/ProgressHUD.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <functional>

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

void show(KRToast::Kind kind, const QString& text, float progress = 0) {
  onMain([kind, text, progress] {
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
  });
}

}  // namespace

void KRToast::showStatusWithString(const QString& text) { show(Kind::Status, text); }
void KRToast::showSuccessWithString(const QString& text) { show(Kind::Success, text); }
void KRToast::showErrorWithString(const QString& text) { show(Kind::Error, text); }
void KRToast::showProgress(float progress, const QString& string) {
  show(Kind::Progress, string, std::clamp(progress, 0.0f, 1.0f));
}

void KRToast::dismiss() {
  onMain([] { ui::ProgressHUD::dismiss(); });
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
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.history.clear();
  }
  ui::ProgressHUD::resetForTesting();
}
