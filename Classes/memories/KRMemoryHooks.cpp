#include "Classes/memories/KRMemoryHooks.h"

namespace {
KRMemoryHooks& installed() {
  static KRMemoryHooks hooks;
  return hooks;
}
}  // namespace

void KRMemoryHooks::set(KRMemoryHooks hooks) { installed() = std::move(hooks); }
const KRMemoryHooks& KRMemoryHooks::get() { return installed(); }
