#pragma once

#include <QString>

namespace ui::QtWebEngine {

// Before the application object: Chromium's flags for a machine without a GPU (and without its sandbox when
// running as root, which Chromium refuses). Flags already in the environment win. Loads nothing of the engine, nor
// the GL driver: the shared GL context the engine asks for is lent to it when its module opens, never created.
void prepare();

// Makes web views render through Qt WebEngine. Needs a QApplication. The engine's module is opened when the
// first web view asks for it, beside the executable first, then where the build put it. A module that cannot be
// opened is said once on the console, and every page of every web view then fails to load and stays blank.
void install();

// The module file the next web views use; empty returns to the usual search (beside the executable, then where the
// build put it). Tests point it at a missing file to see a program without its engine. A module once opened stays
// open, and the pages it made stay its own.
void setModule(const QString& path);

}  // namespace ui::QtWebEngine
