/*
 * Joins a text field and an optional Cancel button into one bar and passes their events to the
 * delegate and, for some of them, to a search display as well. The field exists from construction,
 * but its event wiring and its place in the view tree wait for the first searchField() call, which
 * layout and becomeFirstResponder() both make. Events sent through tell() reach both listeners;
 * the others reach the delegate alone.
 */
#include "Platform/UI/Lists/SearchBar.h"

namespace ui {

// Turns the field's events into the bar's.
class SearchBar::FieldDelegate final : public TextFieldDelegate {
 public:
  explicit FieldDelegate(SearchBar& bar) : bar_(bar) {}
  bool textFieldShouldBeginEditing(TextField&) override {
    auto d = bar_.delegate();
    // Only the delegate can refuse editing. Without one, editing is allowed.
    return !d || d->searchBarShouldBeginEditing(bar_);
  }
  void textFieldDidBeginEditing(TextField&) override {
    // Goes through tell() because the search display starts its search on this event.
    bar_.tell([this](SearchBarDelegate& d) { d.searchBarTextDidBeginEditing(bar_); });
  }
  void textFieldDidEndEditing(TextField&) override {
    if (auto d = bar_.delegate()) {
      d->searchBarTextDidEndEditing(bar_);
    }
  }
  bool textFieldShouldReturn(TextField&) override {
    if (auto d = bar_.delegate()) {
      d->searchBarSearchButtonClicked(bar_);
    }
    return true;
  }

 private:
  SearchBar& bar_;
};

// The height asked for is ignored: a frame of 320 by 100 gives a bar of 320 by 44.
SearchBar::SearchBar(const Rect& frame)
    : View(Rect(frame.origin, Size(frame.width(), Height))), field_(std::make_shared<TextField>()) {
  setBackgroundColor(Color::fromHex(0xC9C9CE));
  field_->setBorderStyle(TextBorderStyle::RoundedRect);
  field_->setFont(Font::systemFontOfSize(14));
  field_->setReturnKeyType(ReturnKeyType::Search);
  field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
  field_->setEnablesReturnKeyAutomatically(true);
  field_->setAutocorrectionType(TextAutocorrectionType::No);
}

SearchBar::~SearchBar() = default;

const TextField::Ptr& SearchBar::searchField() {
  if (!built_) {
    // Set before the wiring, so that a nested call gets the field back instead of wiring it twice.
    built_ = true;
    fieldDelegate_ = std::make_shared<FieldDelegate>(*this);
    field_->setDelegate(fieldDelegate_);
    // The bar owns the field, so a strong pointer in the field's own handler would keep the bar
    // alive for good.
    std::weak_ptr<View> weak = sharedView();
    field_->addTarget(
        [weak](Control& c) {
          auto self = std::static_pointer_cast<SearchBar>(weak.lock());
          if (!self) {
            return;
          }
          // Taken once, so both listeners get the same text even if the first one changes the
          // field.
          const QString text = static_cast<TextField&>(c).text();
          self->tell([&](SearchBarDelegate& d) { d.textDidChange(*self, text); });
        },
        ControlEventEditingChanged);
    addSubview(field_);
  }
  return field_;
}

const std::shared_ptr<Button>& SearchBar::cancelButton() {
  if (!cancel_) {
    cancel_ = Button::buttonWithType(ButtonType::System);
    cancel_->setTitle(QStringLiteral("取消"), ControlStateNormal);
    // Asking for the button does not reveal it; it appears only once setShowsCancelButton(true)
    // has been called.
    cancel_->setHidden(!showsCancel_);
    std::weak_ptr<View> weak = sharedView();
    cancel_->addTarget(
        [weak](Control&) {
          if (auto self = std::static_pointer_cast<SearchBar>(weak.lock())) {
            self->tapCancelButton();
          }
        },
        ControlEventTouchUpInside);
    addSubview(cancel_);
  }
  return cancel_;
}

void SearchBar::setShowsCancelButton(bool shows, bool animated) {
  showsCancel_ = shows;
  cancelButton()->setHidden(!shows);
  setNeedsLayout();
}

void SearchBar::tapCancelButton() {
  tell([this](SearchBarDelegate& d) { d.searchBarCancelButtonClicked(*this); });
}

void SearchBar::tell(const std::function<void(SearchBarDelegate&)>& call) {
  // Either may drop the bar meanwhile.
  const auto keep = sharedView();
  // Both listeners are locked before the first call, so the display still hears the event if the
  // delegate's handler replaces it or lets go of it.
  const auto d = delegate();
  const auto display = display_.lock();
  if (d) {
    call(*d);
  }
  // One object set in both roles is called once.
  if (display && display != d) {
    call(*display);
  }
}

void SearchBar::setBackgroundImage(Image::Ptr image) {
  if (!image) {
    if (background_) background_->removeFromSuperview();
    background_.reset();
    return;
  }
  if (!background_) {
    background_ = std::make_shared<ImageView>();
    background_->setContentMode(ContentMode::ScaleToFill);
    // Index 0 keeps the image behind the field and the button, whichever was added first.
    insertSubview(background_, 0);
  }
  background_->setImage(std::move(image));
  setNeedsLayout();
}

Image::Ptr SearchBar::backgroundImage() const { return background_ ? background_->image() : nullptr; }

void SearchBar::layoutSubviews() {
  (void)searchField();
  const Rect b = bounds();
  if (background_) background_->setFrame(b);
  const double cancelWidth = showsCancel_ ? 60 : 0;
  // At 320 by 44 with Cancel shown, the field runs from 8 to 252 (width 244, height 28) and Cancel
  // from 256 to 316. Without Cancel the field is 304 wide.
  field_->setFrame({8, 8, b.width() - 16 - cancelWidth, b.height() - 16});
  // Tests the member rather than calling cancelButton(), so layout never creates a button nobody
  // asked for.
  if (cancel_) {
    cancel_->setFrame({b.width() - cancelWidth - 4, 0, cancelWidth, b.height()});
  }
}

}  // namespace ui
