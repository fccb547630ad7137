#pragma once

namespace ui::QtWebEngine {

// Before the application object: Chromium's flags for a machine without a GPU (and without its sandbox when
// running as root, which Chromium refuses), the shared GL contexts the engine asks for, and Qt Quick drawn in
// software, so the engine's own view never becomes a window on screen. Flags already in the environment win.
void prepare();

// Makes web views render through Qt WebEngine. Needs a QApplication.
void install();

}  // namespace ui::QtWebEngine
