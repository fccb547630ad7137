#pragma once

#include "Platform/UI/Views/View.h"

#include <QString>

#include <functional>
#include <memory>

// What the note detail needs of its reply bar, so the chat's input bar can take the place of the small bar
// below without the detail changing.
class KRCommentInputBarDelegate {
 public:
  virtual ~KRCommentInputBarDelegate() = default;
  // The send key or button with the bar's text; the bar empties itself only when told.
  virtual void didSendText(const QString& text) = 0;
  // The height the bar and the keyboard under it take at the bottom of the screen now.
  virtual void inputBarHeightChanged(double height) = 0;
};

class KRCommentInputBar : public ui::View {
 public:
  static constexpr double kHeight = 46;
  using Factory = std::function<std::shared_ptr<KRCommentInputBar>()>;
  // The bar the note detail makes; empty puts the small bar back.
  static void setFactory(Factory factory);
  [[nodiscard]] static std::shared_ptr<KRCommentInputBar> make();

  [[nodiscard]] virtual QString text() const = 0;
  virtual void setText(const QString& text) = 0;
  virtual void setPlaceholder(const QString& placeholder) = 0;
  // Closes the keyboard (or any panel under the bar).
  virtual void endInput() = 0;
  [[nodiscard]] std::shared_ptr<KRCommentInputBarDelegate> inputDelegate() const { return delegate_.lock(); }
  void setInputDelegate(std::weak_ptr<KRCommentInputBarDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  std::weak_ptr<KRCommentInputBarDelegate> delegate_;
};
