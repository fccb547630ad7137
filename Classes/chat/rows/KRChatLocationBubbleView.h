#pragma once

#include "Classes/chat/rows/KRChatBaseBubbleView.h"
#include "Platform/UI/Views/Label.h"

// A location message that arrived: a map preview with the address written over its lower edge.
class KRChatLocationBubbleView : public KRChatBaseBubbleView {
 public:
  using Ptr = std::shared_ptr<KRChatLocationBubbleView>;
  static constexpr double kHeight = 115;
  static constexpr double kLeastWidth = 122.5;
  static constexpr double kAddressWidth = 130;
  static constexpr double kNarrowAddress = 95;

  [[nodiscard]] static Ptr create() { return make<KRChatLocationBubbleView>(); }

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& locationImageView() const { return locationImageView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& addressLabel() const { return addressLabel_; }
  void setModel(const std::shared_ptr<MessageModel>& model) override;
  [[nodiscard]] ui::Size sizeThatFits(const ui::Size& size) const override;
  void layoutSubviews() override;
  void bubbleViewPressed() override;

  [[nodiscard]] static ui::Size bubbleSizeForAddress(const QString& address);
  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel&) { return kHeight; }

 protected:
  friend class KRChatBaseBubbleView;
  KRChatLocationBubbleView() = default;
  void build() override;

 private:
  std::shared_ptr<ui::ImageView> locationImageView_;
  // Darkens the map under the white address, which a light map would otherwise swallow.
  ui::View::Ptr addressBand_;
  std::shared_ptr<ui::Label> addressLabel_;
};
