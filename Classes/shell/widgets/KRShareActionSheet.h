#pragma once

#include "Platform/UI/Controllers/CoveredInput.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/BlurredImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Where a share can go. Each key's text is its own name.
inline const QString KRShareSMSKey = QStringLiteral("KRShareSMSKey");
inline const QString KRShareQQKey = QStringLiteral("KRShareQQKey");
inline const QString KRShareQZoneKey = QStringLiteral("KRShareQZoneKey");
inline const QString KRShareWeixinTimelineKey = QStringLiteral("KRShareWeixinTimelineKey");
inline const QString KRShareWeixinSessionKey = QStringLiteral("KRShareWeixinSessionKey");
inline const QString KRShareWeiboKey = QStringLiteral("KRShareWeiboKey");

// One target of the sheet: its picture fills the button and its title sits just under it.
class KRShareItem final : public ui::Button {
 public:
  using Ptr = std::shared_ptr<KRShareItem>;

  // Black 13-point centred title, picture drawn unscaled in the middle.
  [[nodiscard]] static Ptr buttonWithType(ui::ButtonType type);
  explicit KRShareItem(ui::ButtonType type);

  [[nodiscard]] const QString& key() const { return key_; }
  // Also sets the key's picture and title; a key we do not know leaves the button blank but keeps the key.
  void setKey(const QString& key);

  [[nodiscard]] ui::Rect imageRectForContentRect(const ui::Rect& contentRect) const override;
  [[nodiscard]] ui::Rect titleRectForContentRect(const ui::Rect& contentRect) const override;

 private:
  QString key_;
};

// The sheet for choosing where to share: a dimmed backdrop and a white panel sliding up from the bottom with a
// title, the targets three to a row and a red cancel button. The caller gets the tapped target's key; cancelling
// reports nothing, and gives the input it covered its keyboard back. It lies over the key window from creation
// until it has slid away, and is made for one use.
// Touches are ignored while it slides. Main thread only.
class KRShareActionSheet final : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRShareActionSheet>;
  using Handler = std::function<void(const QString& key)>;

  static constexpr double kShowDuration = 0.25;
  static constexpr double kDismissDuration = 0.2;
  static constexpr double kBackdropAlpha = 0.3;
  static constexpr double kItemSize = 70;
  static constexpr double kRowStep = 90;
  static constexpr int kColumns = 3;
  static constexpr double kCancelHeight = 39;

  // Builds the sheet, invisible, over the key window (null without one). No keys: no targets.
  [[nodiscard]] static Ptr initWithTitle(const QString& title, const QStringList& items);
  KRShareActionSheet(QString title, QStringList items);

  void showWithCompletionHandlerKey(Handler handler);
  void show();
  void dismiss();
  // A target was tapped: the sheet goes, then the handler hears the key.
  void itemClicked(const KRShareItem& item);

  [[nodiscard]] const QString& title() const { return title_; }
  [[nodiscard]] const QStringList& items() const { return items_; }
  [[nodiscard]] const Handler& handler() const { return handler_; }
  [[nodiscard]] const ui::View::Ptr& backgroundView() const { return backgroundView_; }
  [[nodiscard]] const ui::View::Ptr& contentView() const { return contentView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  [[nodiscard]] const std::vector<KRShareItem::Ptr>& itemButtons() const { return itemButtons_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  [[nodiscard]] const ui::BlurredImageView::Ptr& blurView() const { return blurView_; }

 private:
  enum class Phase { Built, Showing, Shown, Dismissing, Gone };

  void commonInit();

  QString title_;
  QStringList items_;
  Handler handler_;
  Phase phase_ = Phase::Built;
  ui::View::Ptr backgroundView_;
  ui::View::Ptr contentView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::vector<KRShareItem::Ptr> itemButtons_;
  std::shared_ptr<ui::Button> cancelButton_;
  ui::BlurredImageView::Ptr blurView_;
  ui::CoveredInput covered_;
  bool chosen_ = false;
};
