#pragma once

#include "Classes/chat/rows/KRChatBaseBubbleView.h"

// A local tip's bubble: no picture and no size of its own; the row shows the tip's text.
class KRChatSystemBubbleView : public KRChatBaseBubbleView {
 public:
  using Ptr = std::shared_ptr<KRChatSystemBubbleView>;
  [[nodiscard]] static Ptr create() { return make<KRChatSystemBubbleView>(); }

 protected:
  friend class KRChatBaseBubbleView;
  KRChatSystemBubbleView() = default;
};
