#pragma once

#include <memory>
#include <optional>

class KRDrawItemButton;
class KRDrawItemInteractionRect;
class KRDrawItemURL;
class KRModelCell;

// What a screen hears from the cards of its list. Every operation is optional: the answering ones report
// whether the screen answers them, so the content view can fall back where the screen does not.
class KRModelCellDelegate {
 public:
  virtual ~KRModelCellDelegate() = default;

  virtual bool didClickedItemInteractionRect(const std::shared_ptr<KRDrawItemInteractionRect>& /*item*/) {
    return false;
  }
  virtual bool didClickedItemButton(const std::shared_ptr<KRDrawItemButton>& /*item*/) { return false; }
  virtual bool didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& /*item*/) { return false; }
  virtual bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& /*cell*/) { return false; }
  // The position of a picture among all pictures of the list; nothing when not answered.
  virtual std::optional<unsigned> imageIndexInFullImageAtIndex(unsigned /*index*/, int /*section*/) {
    return std::nullopt;
  }
};
