#pragma once

// Included by exactly one file of a test program whose tests show web pages: the program starts the web engine
// with a widget application, and its sanitizer options allow for Chromium's own faults (mismatched sized
// deletes, singletons never freed at exit).

#include "tests/support/TestCase.h"

#include "Platform/UI/Web/QtWebEngine.h"

#include <QApplication>

extern "C" const char* korrin_test_asan_options() {
  return "detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0:new_delete_type_mismatch=0";
}

extern "C" const char* korrin_test_lsan_options() { return "suppressions=" KORRIN_TESTS_DIR "/lsan-web.supp"; }

std::unique_ptr<QGuiApplication> korrintest::makeApplication(int& argc, char** argv) {
  ui::QtWebEngine::prepare();
  auto app = std::make_unique<QApplication>(argc, argv);
  ui::QtWebEngine::install();
  return app;
}
