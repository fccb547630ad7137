#pragma once

#include "Classes/chat/rows/MessageModel.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Gestures/GestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QVariantMap>

#include <memory>

// An image view of a chat bubble: its picture (stretched by its caps, placed by the content mode) and, with a
// mask, cut to the mask's alpha (the bubble picture, arrow included). The result is drawn once per picture,
// mask, size and scale and then shown as it is, so a frame copies the bubble's pixels instead of stretching,
// scaling and masking its pictures again. Animations are shown frame by frame, masked through the layer.
class KRChatBubbleImageView : public ui::ImageView {
 public:
  KRChatBubbleImageView() = default;
  explicit KRChatBubbleImageView(const ui::Rect& frame) : ui::ImageView(frame) {}

  [[nodiscard]] const ui::Image::Ptr& maskImage() const { return mask_; }
  // Null shows the picture uncut.
  void setMaskImage(ui::Image::Ptr mask);

  // The drawn result (null before the first frame or without a picture).
  [[nodiscard]] const ui::Image::Ptr& composedImage() const { return composed_; }

  void willDraw() override;

  // What decides the drawn result.
  struct Key {
    ui::Image::Ptr source;
    ui::Image::Ptr mask;
    ui::Size size;
    double scale = 0;
    ui::ContentMode mode = ui::ContentMode::ScaleToFill;
    bool operator==(const Key& o) const {
      return source == o.source && mask == o.mask && size == o.size && scale == o.scale && mode == o.mode;
    }
  };

 private:
  void compose(const Key& key);

  ui::Image::Ptr mask_;
  ui::Image::Ptr composed_;
  Key key_;
};

// The body of one chat message inside a message cell or a saved chat's preview: the side's bubble picture
// with its arrow, the bound row model and a tap that raises the kind's router event. sizeThatFits and the
// static heightForBubbleWithObject of each kind agree, because row heights are asked before any cell exists.
// Bubbles are made through create() of their kind; main thread only.
class KRChatBaseBubbleView : public ui::View, public ui::GestureRecognizerDelegate {
 public:
  using Ptr = std::shared_ptr<KRChatBaseBubbleView>;
  // Width of the arrow: content that starts at x on the own side starts at x + 7.5 on the partner's.
  static constexpr double kArrowWidth = 7.5;
  static constexpr double kBaseHeight = 30;

  [[nodiscard]] const std::shared_ptr<MessageModel>& model() const { return model_; }
  // Binds a message: the background follows its side (none for stickers and local tips).
  virtual void setModel(const std::shared_ptr<MessageModel>& model);
  [[nodiscard]] const std::shared_ptr<KRChatBubbleImageView>& backImageView() const { return backImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& tapRecognizer() const { return tap_; }

  [[nodiscard]] ui::Size sizeThatFits(const ui::Size& size) const override;
  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel& model);
  // A touch on a button of the bubble is the button's, not the bubble's.
  [[nodiscard]] bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
  // The tap's action.
  virtual void bubbleViewPressed();

  // The side's stretchable bubble picture: the author's gender colour for own messages, white for the partner's.
  [[nodiscard]] static ui::Image::Ptr bubbleImageForModel(const MessageModel& model);

 protected:
  KRChatBaseBubbleView() = default;
  // Builds the subviews once a shared pointer owns the bubble.
  virtual void build();
  // Raises a router event with the model under "message" and the extra entries.
  void raise(const QString& name, QVariantMap extra = {});
  // The x where content starts: 10 (or the given inset) on the own side, 7.5 more on the partner's.
  [[nodiscard]] double contentX(double inset) const;
  [[nodiscard]] bool isSender() const { return model_ && model_->isSender(); }

  template <class T>
  static std::shared_ptr<T> make() {
    std::shared_ptr<T> bubble(new T());
    bubble->build();
    return bubble;
  }

 private:
  std::shared_ptr<MessageModel> model_;
  std::shared_ptr<KRChatBubbleImageView> backImageView_;
  std::shared_ptr<ui::TapGestureRecognizer> tap_;
};
