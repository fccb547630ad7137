#pragma once

#include <QUrl>

#include <memory>

namespace ui {
class ImageView;
}

// What the layout layer asks of the screens above it. The application implements it once (app/AppEnvironment)
// and installs it before launch; a call before that is a programming error and stops the program. Main thread.
class KRLayoutHost {
 public:
  virtual ~KRLayoutHost() = default;

  // Makes a chat picture open the full-screen viewer on the address when tapped; without an address (a picture
  // that is only on this phone) the viewer shows what the view shows.
  virtual void installImageViewer(const std::shared_ptr<ui::ImageView>& view, const QUrl& url) = 0;

  // Null uninstalls.
  static void install(KRLayoutHost* host);
  // Null when none is installed.
  [[nodiscard]] static KRLayoutHost* current();
  [[nodiscard]] static KRLayoutHost& installed();
};
