#pragma once

#include "Classes/chat/rows/KRChatBaseBubbleView.h"

#include <QUrl>

// A picture message: the picture fills the bubble and takes its outline, arrow included. A tap raises the
// image event; outside a saved chat's preview the picture also opens the full-screen viewer
// (KRLayoutHost).
class KRChatImageBubbleView : public KRChatBaseBubbleView {
 public:
  using Ptr = std::shared_ptr<KRChatImageBubbleView>;
  // The longer side of the scaled picture, and the bubble's other side.
  static constexpr double kMaxSide = 120;
  static constexpr double kWideWidth = 147.5;
  static constexpr double kTallHeight = 140;
  // Thumbnail size codes of the cloud store: a picture, a video's first frame (both 250 wide).
  static constexpr int kImageThumbnail = 4;
  static constexpr int kVideoFrameThumbnail = 3;

  [[nodiscard]] static Ptr create() { return make<KRChatImageBubbleView>(); }

  [[nodiscard]] const std::shared_ptr<KRChatBubbleImageView>& imageView() const { return imageView_; }
  void setModel(const std::shared_ptr<MessageModel>& model) override;
  [[nodiscard]] ui::Size sizeThatFits(const ui::Size& size) const override;
  void layoutSubviews() override;
  void bubbleViewPressed() override;

  [[nodiscard]] static ui::Size bubbleSizeForPicture(const ui::Size& picture);
  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel& model);
  // The address the bubble loads: a stored picture's thumbnail (a video's first frame) on the cloud store's
  // media host, any other address as it is; none for an empty one.
  [[nodiscard]] static std::optional<QUrl> thumbnailURLForModel(const MessageModel& model);

 protected:
  friend class KRChatBaseBubbleView;
  KRChatImageBubbleView() = default;
  void build() override;

 private:
  std::shared_ptr<KRChatBubbleImageView> imageView_;
};
