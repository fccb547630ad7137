#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QStringList>

#include <memory>

// The plus panel's keys: each names itself.
inline const QString UIInputToolBarMoreCameraKey = QStringLiteral("UIInputToolBarMoreCameraKey");
inline const QString UIInputToolBarMorePictureKey = QStringLiteral("UIInputToolBarMorePictureKey");
inline const QString UIInputToolBarMoreNoticeKey = QStringLiteral("UIInputToolBarMoreNoticeKey");
inline const QString UIInputToolBarMoreDateKey = QStringLiteral("UIInputToolBarMoreDateKey");
inline const QString UIInputToolBarMoreVideoKey = QStringLiteral("UIInputToolBarMoreVideoKey");

// One item of the plus panel: a large icon with its title 3 points below. Its key gives both; an unknown key
// leaves it blank. The notice item is a toggle.
class KRPlusViewItem : public ui::Button {
 public:
  using Ptr = std::shared_ptr<KRPlusViewItem>;
  [[nodiscard]] static Ptr buttonWithType(ui::ButtonType type);
  [[nodiscard]] const QString& key() const { return key_; }
  void setKey(const QString& key);
  [[nodiscard]] ui::Rect titleRectForContentRect(const ui::Rect& contentRect) const override;
  [[nodiscard]] ui::Rect imageRectForContentRect(const ui::Rect& contentRect) const override;

 private:
  explicit KRPlusViewItem(ui::ButtonType type) : ui::Button(type) {}
  QString key_;
};

class KRPlusOperationView;

class KRPlusOperationViewDelegate {
 public:
  virtual ~KRPlusOperationViewDelegate() = default;
  virtual void plusOperationView(KRPlusOperationView& view, const QString& key) = 0;
};

// The panel below the input bar: the owner's keys as items, three to a row 90 points apart.
class KRPlusOperationView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRPlusOperationView>;
  static constexpr double kItemSide = 60;
  static constexpr double kRowPitch = 90;

  [[nodiscard]] static Ptr create();

  [[nodiscard]] const QStringList& moreButtonkeys() const { return keys_; }
  // Rebuilds every item; the panel is as high as its rows.
  void setMoreButtonkeys(const QStringList& keys);
  [[nodiscard]] KRPlusViewItem::Ptr itemWithKey(const QString& key) const;
  void didPressButton(KRPlusViewItem& item);
  void setDelegate(std::weak_ptr<KRPlusOperationViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  KRPlusOperationView() = default;
  void configItemWithkey(const QString& key, int index);

  QStringList keys_;
  std::weak_ptr<KRPlusOperationViewDelegate> delegate_;
};
