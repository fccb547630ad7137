#pragma once

#include "Platform/Foundation/RunLoop.h"
#include "app/AppEnvironment.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

// The program's answers to what the lower layers ask of the screens, installed before the benchmarks run as
// main() installs them before launch.
inline const bool kAppEnvironmentInstalled = [] {
  AppEnvironment::install();
  return true;
}();

// The main() of a program whose benchmarks build a world that lasts the whole run: the world (`end`) and the
// timers still waiting end after the last benchmark, as app/main.cpp ends the program, while the platform's
// statics still stand. Left to static destruction, the world would end after the statics made since it was built.
inline int runThenEnd(int argc, char** argv, const std::function<void()>& end) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  end();
  fnd::RunLoop::main().discardAll();
  return 0;
}

}  // namespace bench
