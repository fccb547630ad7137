#pragma once

#include "Platform/Foundation/Range.h"

// Kinds of the pieces a marked-up text is cut into.
enum KRTextNodeType : int {
  KRTextNodeTypeNormal = 0,
  KRTextNodeTypeEmotion = 2,
  KRTextNodeTypeURL = 3,
  KRTextNodeTypeAtUser = 4,
  KRTextNodeTypeUser = 5,
  KRTextNodeTypeColorText = 6,
  KRTextNodeTypeImage = 7,
  KRTextNodeTypeNewLine = 8,
};

// One piece of a parsed text: a kind and where it lies in the source (UTF-16 units). It holds no text: its text
// is always the source's substring at `range`.
class KRTextNode final {
 public:
  KRTextNode() = default;
  KRTextNode(int nodeType, fnd::Range range) : nodeType_(nodeType), range_(range) {}

  [[nodiscard]] int nodeType() const { return nodeType_; }
  void setNodeType(int nodeType) { nodeType_ = nodeType; }
  [[nodiscard]] const fnd::Range& range() const { return range_; }
  void setRange(const fnd::Range& range) { range_ = range; }

  friend bool operator==(const KRTextNode&, const KRTextNode&) = default;

 private:
  int nodeType_ = KRTextNodeTypeNormal;
  fnd::Range range_;
};
