#pragma once

#include <QString>

namespace ui {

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

  // A key of the desktop runner: Qt key code, its text and modifiers. Returns whether it was used.
  bool handleKey(int key, const QString& text);
};

}  // namespace ui
