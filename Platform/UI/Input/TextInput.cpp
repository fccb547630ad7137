#include "Platform/UI/Input/TextInput.h"

#include <Qt>

namespace ui {

bool TextInput::handleKey(int key, const QString& text) {
  switch (key) {
    case Qt::Key_Backspace:
      deleteBackward();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      returnKeyPressed();
      return true;
    case Qt::Key_Left:
      moveCaret(-1);
      return true;
    case Qt::Key_Right:
      moveCaret(1);
      return true;
    default:
      break;
  }
  if (text.isEmpty()) {
    return false;
  }
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) {
      return false;
    }
  }
  insertText(text);
  return true;
}

}  // namespace ui
