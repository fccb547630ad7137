#pragma once

#include "Classes/layout/KRDrawItem.h"

// An emoticon inside a line of text, drawn from its picture by name.
class KRDrawItemEmotion final : public KRDrawItem {
 public:
  [[nodiscard]] const QString& emotionName() const { return emotionName_; }
  void setEmotionName(const QString& name) { emotionName_ = name; }

  [[nodiscard]] static double emotionHeight() { return 16; }
  [[nodiscard]] const ui::Rect& emotionRect() const { return rect(); }
  [[nodiscard]] QString emotionURL() const { return {}; }

  void draw() const override;

 private:
  QString emotionName_;
};
