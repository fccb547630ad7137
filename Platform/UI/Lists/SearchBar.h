#pragma once

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/View.h"

namespace ui {

class SearchBar;

class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  [[nodiscard]] virtual bool searchBarShouldBeginEditing(SearchBar& searchBar) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar& searchBar) {}
  virtual void searchBarTextDidEndEditing(SearchBar& searchBar) {}
  virtual void textDidChange(SearchBar& searchBar, const QString& searchText) {}
  virtual void searchBarSearchButtonClicked(SearchBar& searchBar) {}
  virtual void searchBarCancelButtonClicked(SearchBar& searchBar) {}
};

// A 44-point bar with a rounded search field and an optional Cancel button; the field's Return key is Search.
class SearchBar : public View {
 public:
  using Ptr = std::shared_ptr<SearchBar>;

  static constexpr double Height = 44;

  explicit SearchBar(const Rect& frame);
  ~SearchBar() override;

  void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
  // The search display over this bar: it hears the begin, text and cancel events after the delegate.
  void setDisplayDelegate(std::weak_ptr<SearchBarDelegate> display) { display_ = std::move(display); }
  [[nodiscard]] QString text() const { return field_->text(); }
  // By code: no delegate call.
  void setText(const QString& text) { field_->setText(text); }
  [[nodiscard]] const QString& placeholder() const { return field_->placeholder(); }
  void setPlaceholder(const QString& text) { field_->setPlaceholder(text); }
  [[nodiscard]] bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows) { setShowsCancelButton(shows, false); }
  void setShowsCancelButton(bool shows, bool animated);
  // Stretched over the whole bar behind the field; null shows the background colour again.
  void setBackgroundImage(Image::Ptr image);
  [[nodiscard]] Image::Ptr backgroundImage() const;
  [[nodiscard]] const TextField::Ptr& searchField();
  [[nodiscard]] const std::shared_ptr<Button>& cancelButton();

  bool becomeFirstResponder() override { return searchField()->becomeFirstResponder(); }
  bool resignFirstResponder() override { return field_->resignFirstResponder(); }
  [[nodiscard]] bool isFirstResponder() const { return field_->isFirstResponder(); }
  // A tap on Cancel.
  void tapCancelButton();

  void layoutSubviews() override;
  // The bar's own height at the width it is offered.
  [[nodiscard]] Size sizeThatFits(const Size& size) const override { return {size.width, Height}; }

 private:
  // The delegate, then the search display.
  void tell(const std::function<void(SearchBarDelegate&)>& call);

  class FieldDelegate;

  std::weak_ptr<SearchBarDelegate> delegate_;
  std::weak_ptr<SearchBarDelegate> display_;
  TextField::Ptr field_;
  std::shared_ptr<Button> cancel_;
  std::shared_ptr<ImageView> background_;
  std::shared_ptr<FieldDelegate> fieldDelegate_;
  bool showsCancel_ = false;
  bool built_ = false;
};

}  // namespace ui
