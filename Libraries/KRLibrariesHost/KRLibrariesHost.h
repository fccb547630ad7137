#pragma once

#include "Platform/UI/Views/View.h"

class UIInputToolbar;

// What the libraries ask of the screens above them. The application implements it once (app/AppEnvironment)
// and installs it before launch; a call before that is a programming error and stops the program. Main thread.
class KRLibrariesHost {
 public:
  virtual ~KRLibrariesHost() = default;

  // The emoticon keyboard of an input bar (216 high, the screen's width), reporting through the bar's
  // emotionWithString, emotionWithPackage and emotionDidSend.
  [[nodiscard]] virtual ui::View::Ptr makeEmotionView(UIInputToolbar& bar) = 0;

  // Null uninstalls.
  static void install(KRLibrariesHost* host);
  // Null when none is installed.
  [[nodiscard]] static KRLibrariesHost* current();
  [[nodiscard]] static KRLibrariesHost& installed();
};
