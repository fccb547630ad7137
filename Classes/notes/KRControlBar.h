#pragma once

#include "Classes/shell/widgets/KRTipsButton.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

// A rounded button with an icon and a text, both placed by its owner.
class KRControlBarRichButton final : public ui::Button {
 public:
  using Ptr = std::shared_ptr<KRControlBarRichButton>;
  [[nodiscard]] static Ptr buttonWithType(ui::ButtonType type);
  explicit KRControlBarRichButton(ui::ButtonType type) : ui::Button(type) {}

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& icon();
  [[nodiscard]] const std::shared_ptr<ui::Label>& contentLabel();

 private:
  std::shared_ptr<ui::ImageView> icon_;
  std::shared_ptr<ui::Label> contentLabel_;
};

// What the tool buttons ask of the composer.
class KRControlBarTarget {
 public:
  virtual ~KRControlBarTarget() = default;
  virtual void timePressed() = 0;
  virtual void emotionPressed() = 0;
  virtual void voicePressed() = 0;
  virtual void picturePressed() = 0;
  virtual void cameraPressed() = 0;
};

// The composer's tool strip: place and mood on top, a hair line, five tool buttons with badges below. It keeps
// no state of the note; its owner reflects the note into it.
class KRControlBar final : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRControlBar>;
  static constexpr int kSlots = 5;
  static constexpr double kHeight = 84;
  static constexpr double kButtonSide = 40;
  static constexpr double kButtonCentreY = 61;
  static constexpr double kSlotStep = 65;

  [[nodiscard]] static Ptr initWithTarget(std::weak_ptr<KRControlBarTarget> target);

  [[nodiscard]] const KRControlBarRichButton::Ptr& locationButton() const { return locationButton_; }
  [[nodiscard]] const KRControlBarRichButton::Ptr& moodButton() const { return moodButton_; }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& button(int slot) const { return tools_.at(std::size_t(slot)); }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& timeButton() const { return tools_[0]; }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& emotionButton() const { return tools_[1]; }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& voiceButton() const { return tools_[2]; }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& picButton() const { return tools_[3]; }
  [[nodiscard]] const std::shared_ptr<KRTipsButton>& cameraButton() const { return tools_[4]; }
  [[nodiscard]] const ui::View::Ptr& lineView() const { return line_; }

  // The place button widens with its text, without limit.
  void setLocationText(const QString& text);
  [[nodiscard]] QString locationText() const;
  // With an image the mood button is 67 wide, without one 50; both end 15 points from the right.
  void setMoodIcon(const ui::Image::Ptr& image);
  void setSelected(bool selected, int index);
  void setNumber(int number, int index);

  KRControlBar() = default;

 private:
  void build(std::weak_ptr<KRControlBarTarget> target);

  KRControlBarRichButton::Ptr locationButton_;
  KRControlBarRichButton::Ptr moodButton_;
  ui::View::Ptr line_;
  std::array<std::shared_ptr<KRTipsButton>, kSlots> tools_;
};
