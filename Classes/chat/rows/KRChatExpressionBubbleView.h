#pragma once

#include "Classes/Http/Download/KRDownloader.h"
#include "Classes/chat/rows/KRChatBaseBubbleView.h"
#include "Platform/UI/Views/AnimatedImageView.h"

#include <QUrl>

// A sticker message: the sticker's animation without a bubble picture (its first frame in a saved chat's
// preview). The file comes from the sticker folder by package and name, or else from the sticker's address.
// Package and name are the peer's words: only plain names reach a path, and the address is fetched only from
// the configured hosts.
class KRChatExpressionBubbleView : public KRChatBaseBubbleView {
 public:
  using Ptr = std::shared_ptr<KRChatExpressionBubbleView>;
  static constexpr double kWidth = 127.5;
  static constexpr double kHeight = 120;

  [[nodiscard]] static Ptr create() { return make<KRChatExpressionBubbleView>(); }

  [[nodiscard]] const std::shared_ptr<ui::AnimatedImageView>& imageView() const { return imageView_; }
  void setModel(const std::shared_ptr<MessageModel>& model) override;
  [[nodiscard]] ui::Size sizeThatFits(const ui::Size&) const override { return {kWidth, kHeight}; }
  void layoutSubviews() override;
  [[nodiscard]] static double heightForBubbleWithObject(const MessageModel&) { return kHeight; }

  // The sticker file for a package and a name: empty unless both are plain names.
  [[nodiscard]] static QString stickerPathForModel(const MessageModel& model);
  // The sticker's address when it is an http(s) address on a configured host.
  [[nodiscard]] static std::optional<QUrl> stickerURLForModel(const MessageModel& model);

 protected:
  friend class KRChatBaseBubbleView;
  KRChatExpressionBubbleView() = default;
  void build() override;

 private:
  void showFile(const QString& path);

  std::shared_ptr<ui::AnimatedImageView> imageView_;
  std::shared_ptr<KRDownloader> downloader_;
  int binding_ = 0;
};
