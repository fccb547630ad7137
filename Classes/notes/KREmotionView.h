#pragma once

#include "Classes/notes/KREmotionScrollView.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Controls/PageControl.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// A key of the emoticon keyboard: a picture with an optional caption under it.
class KREmotionButton final : public ui::Button {
 public:
  // The caption's line of a captioned key: from x 5, starting 5 points above the picture's bottom edge.
  static constexpr double kCaptionHeight = 20;
  static constexpr double kCaptionLeft = 5;
  static constexpr double kCaptionRaise = 5;
  KREmotionButton() : ui::Button(ui::ButtonType::Custom) {}
  void layoutSubviews() override;
};

// One page of keys. Keys come from a pool that is reused for every page and board.
class KREmotionInternalView final : public ui::View {
 public:
  using Ptr = std::shared_ptr<KREmotionInternalView>;
  static constexpr int kEmoticonCount = 85;
  static constexpr int kDeleteTag = 999;
  static constexpr double kEmoticonSide = 45;
  static constexpr double kStickerSide = 75;

  // 0 the built-in emoticons; anything else a sticker package.
  int type = 0;
  QString packageName;
  std::function<void(int tag)> onKey;

  void loadViewWithPage(int page);
  [[nodiscard]] const std::vector<std::shared_ptr<KREmotionButton>>& objects() const { return objects_; }

 private:
  [[nodiscard]] std::shared_ptr<KREmotionButton> giveExistingOrCreateNew();
  void layoutEmoticons(int page);
  void layoutStickers(int page);

  std::vector<std::shared_ptr<KREmotionButton>> objects_;
};

// Who hears the emoticon keyboard's keys. Only the emoticon keys are required.
class KREmotionViewDelegate {
 public:
  virtual ~KREmotionViewDelegate() = default;
  // An emoticon key: its token "[/name]"; the delete key: "del".
  virtual void emotionWithString(const QString& text) = 0;
  // A sticker key: the package id and the sticker's index. The user info is always empty.
  virtual void emotionWithPackage(const QString& package, int index, const QVariantMap& userInfo) {
    (void)package;
    (void)index;
    (void)userInfo;
  }
  // The send button.
  virtual void emotionDidSend() {}
};

// The emoticon keyboard: 216 points high, board 0 the built-in emoticons with a delete key on every page, boards
// 1 and up the sticker packages. Three page views run round in a circular pager. It edits no text: its delegate
// hears the keys.
class KREmotionView final : public ui::View,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
 public:
  using Ptr = std::shared_ptr<KREmotionView>;
  static constexpr double kHeight = 216;

  [[nodiscard]] static Ptr initWithFrame(const ui::Rect& frame);
  explicit KREmotionView(const ui::Rect& frame) : ui::View(frame) {}

  [[nodiscard]] std::shared_ptr<KREmotionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KREmotionViewDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] bool showEmotionMenu() const { return showEmotionMenu_; }
  void setShowEmotionMenu(bool on);
  [[nodiscard]] bool showSendButton() const { return showSendButton_; }
  void setShowSendButton(bool on);
  [[nodiscard]] int selectedBoardIndex() const { return board_; }
  void setSelectedBoardIndex(int index);

  [[nodiscard]] int colCount() const;
  [[nodiscard]] int numOfPages() const;
  [[nodiscard]] double emotionViewWidth() const;
  [[nodiscard]] int currentPageIndex() const { return scrollView_->currentPageIndex(); }

  [[nodiscard]] const KREmotionScrollView::Ptr& scrollView() const { return scrollView_; }
  [[nodiscard]] const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
  [[nodiscard]] const std::shared_ptr<ui::TableView>& menuTableView() const { return menu_; }
  [[nodiscard]] const std::array<KREmotionInternalView::Ptr, 3>& pageViews() const { return pages_; }

  void selected(int tag);
  void layoutSubviews() override;

  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void build();
  void layoutEmotionInternalView();
  // The pager's page count from the board shown.
  void resetPages();
  [[nodiscard]] QString packageAt(int board) const;

  std::weak_ptr<KREmotionViewDelegate> delegate_;
  bool showEmotionMenu_ = false;
  bool showSendButton_ = false;
  int board_ = 0;
  std::array<KREmotionInternalView::Ptr, 3> pages_;
  KREmotionScrollView::Ptr scrollView_;
  std::shared_ptr<ui::PageControl> pageControl_;
  std::shared_ptr<ui::Button> sendButton_;
  ui::View::Ptr separator_;
  std::shared_ptr<ui::TableView> menu_;
};
