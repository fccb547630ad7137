#pragma once

namespace ui::QtWebEngine {

// Before the application object: Chromium's flags for a machine without a GPU (and without its sandbox when
// running as root, which Chromium refuses), and the shared GL contexts the engine asks for. Flags already in
// the environment win.
void prepare();

// Makes web views render through Qt WebEngine. Needs a QApplication.
void install();

}  // namespace ui::QtWebEngine
