/*
 * Records status messages in memory instead of drawing them. The public show operations go through
 * one helper that replaces the current message and appends it to the history, and a single mutex
 * guards both, so calls may come from several threads.
 */
#include "Classes/shell/KRToast.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct Display {
  QMutex mutex;
  std::optional<KRToast::Shown> current;
  QList<KRToast::Shown> history;
};

Display& display() {
  static Display d;
  return d;
}

void show(KRToast::Kind kind, const QString& text, float progress = 0) {
  Display& d = display();
  QMutexLocker lock(&d.mutex);
  // Both writes happen under one lock, so a reader cannot find a current message that the history
  // lacks.
  d.current = KRToast::Shown{kind, text, progress};
  d.history.append(*d.current);
}

}  // namespace

void KRToast::showStatusWithString(const QString& text) { show(Kind::Status, text); }
void KRToast::showSuccessWithString(const QString& text) { show(Kind::Success, text); }
void KRToast::showErrorWithString(const QString& text) { show(Kind::Error, text); }
void KRToast::showProgress(float progress, const QString& string) { show(Kind::Progress, string, progress); }

void KRToast::dismiss() {
  Display& d = display();
  QMutexLocker lock(&d.mutex);
  // Dismissing empties only the current message; the history keeps it until clearHistory.
  d.current.reset();
}

std::optional<KRToast::Shown> KRToast::current() {
  Display& d = display();
  QMutexLocker lock(&d.mutex);
  // The copy is made before the lock is released, so the caller's value is unaffected by later
  // messages.
  return d.current;
}

QList<KRToast::Shown> KRToast::history() {
  Display& d = display();
  QMutexLocker lock(&d.mutex);
  return d.history;
}

void KRToast::clearHistory() {
  Display& d = display();
  QMutexLocker lock(&d.mutex);
  d.history.clear();
  d.current.reset();
}
