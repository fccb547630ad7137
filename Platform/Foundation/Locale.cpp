#include "Platform/Foundation/Locale.h"

#include <unicode/locid.h>

#include <mutex>

namespace fnd {

namespace {

struct Current {
  std::mutex mutex;
  QString identifier = QString::fromLatin1(icu::Locale::getDefault().getName());
};

// Never destroyed: a launch asks for it on a work thread that may still run while the process ends.
Current& current() {
  static Current* const instance = new Current;
  return *instance;
}

}  // namespace

Locale Locale::current() {
  std::lock_guard lock(fnd::current().mutex);
  return Locale(fnd::current().identifier);
}

void Locale::setCurrent(const Locale& locale) {
  std::lock_guard lock(fnd::current().mutex);
  fnd::current().identifier = locale.identifier();
}

}  // namespace fnd
