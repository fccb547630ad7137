#pragma once

#include "app/AppEnvironment.h"

namespace bench {

// The program's answers to what the lower layers ask of the screens, installed before the benchmarks run as
// main() installs them before launch.
inline const bool kAppEnvironmentInstalled = [] {
  AppEnvironment::install();
  return true;
}();

}  // namespace bench
