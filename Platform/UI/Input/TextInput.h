#pragma once

#include "Platform/UI/Geometry/Point.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Gestures/TouchTimer.h"

#include <QString>
#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>

namespace ui {

class View;

enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };
enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };

// What a keyboard talks to: the first responder when it edits text. The desktop runner and the test driver
// send keys here; the steps keep grapheme clusters whole.
class TextInput {
 public:
  virtual ~TextInput() = default;
  [[nodiscard]] virtual bool hasText() const = 0;
  virtual void insertText(const QString& text) = 0;
  virtual void deleteBackward() = 0;
  // Composition of an input method: the marked text replaces the previous marked text; unmarking keeps it.
  virtual void setMarkedText(const QString& text) = 0;
  virtual void unmarkText() = 0;
  // The Return key; ignored while the return key is disabled.
  virtual void returnKeyPressed() = 0;
  // -1 left, +1 right, by clusters.
  virtual void moveCaret(int direction) = 0;
  // The Return key is enabled only while there is text, when the input asks for that.
  [[nodiscard]] virtual bool isReturnKeyEnabled() const = 0;

  // A key of the desktop runner: Qt key code, its text and modifiers. Returns whether it was used. With Control,
  // V, C, X and A paste, copy, cut and select all, as the desktop's text boxes do, when the input offers them.
  bool handleKey(int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
};

// A finger held still on a text box: half a second after it came down (by the times the touches carry) the
// edit menu comes up over `target` (in the box's coordinates) for the box, which must be the first responder
// by then. The touch that held is then used up: its lift is no tap.
class TextPress final {
 public:
  static constexpr double kDuration = 0.5;
  static constexpr double kAllowableMovement = 10;

  TextPress() = default;
  TextPress(const TextPress&) = delete;
  TextPress& operator=(const TextPress&) = delete;

  // `fire` runs on the main loop once the finger stayed; it answers where the menu points, in the box. The
  // times are the touch changes' own.
  void began(const std::shared_ptr<View>& box, const Point& p, double time, std::function<Rect()> fire);
  void moved(const Point& p, double time);
  // Whether the press had fired (the touch is used up); either way it is over.
  bool ended(double time);
  void cancel();

 private:
  TouchTimer timer_;
  Point start_;
  bool fired_ = false;
};

}  // namespace ui
