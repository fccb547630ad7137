#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Controls/PageControl.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// A key of the emoticon keyboard: a picture with an optional caption under it.
class KREmotionButton final : public ui::Button {
 public:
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

// The emoticon keyboard: 216 points high, board 0 the built-in emoticons with a delete key on every page, boards
// 1 and up the sticker packages. Three page views run round as a circular pager. It edits no text: its owner
// hears the keys through the callbacks.
// The pager's scroll events come through the menu table's delegate side (a scroll delegate too).
class KREmotionView final : public ui::View,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
 public:
  using Ptr = std::shared_ptr<KREmotionView>;
  static constexpr double kHeight = 216;

  struct Callbacks {
    // An emoticon key: its token "[/name]".
    std::function<void(const QString& token)> insert;
    // The delete key.
    std::function<void()> deleteBackward;
    // A sticker key: the package id and the sticker's index.
    std::function<void(const QString& package, int index)> sticker;
    // The send button.
    std::function<void()> send;
  };

  [[nodiscard]] static Ptr initWithFrame(const ui::Rect& frame);
  explicit KREmotionView(const ui::Rect& frame) : ui::View(frame) {}

  void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
  [[nodiscard]] bool showEmotionMenu() const { return showEmotionMenu_; }
  void setShowEmotionMenu(bool on);
  [[nodiscard]] bool showSendButton() const { return showSendButton_; }
  void setShowSendButton(bool on);
  [[nodiscard]] int selectedBoardIndex() const { return board_; }
  void setSelectedBoardIndex(int index);

  [[nodiscard]] int colCount() const;
  [[nodiscard]] int numOfPages() const;
  [[nodiscard]] double emotionViewWidth() const;
  [[nodiscard]] int currentPageIndex() const { return current_; }

  [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  [[nodiscard]] const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
  [[nodiscard]] const std::shared_ptr<ui::TableView>& menuTableView() const { return menu_; }
  [[nodiscard]] const std::array<KREmotionInternalView::Ptr, 3>& pageViews() const { return pages_; }

  void selected(int tag);
  void layoutSubviews() override;

  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
  int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  void build();
  void layoutEmotionInternalView();
  // Loads the current page into the middle view and its neighbours around it, and centres the pager.
  void configContentViews();
  [[nodiscard]] int wrapped(int page) const;
  [[nodiscard]] QString packageAt(int board) const;

  Callbacks callbacks_;
  bool showEmotionMenu_ = false;
  bool showSendButton_ = false;
  int board_ = 0;
  int current_ = 0;
  int total_ = 0;
  bool reconfiguring_ = false;
  std::array<KREmotionInternalView::Ptr, 3> pages_;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ui::PageControl> pageControl_;
  std::shared_ptr<ui::Button> sendButton_;
  ui::View::Ptr separator_;
  std::shared_ptr<ui::TableView> menu_;
};
