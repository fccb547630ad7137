/*
 * Builds a message addressed to one receiver, which also names its conversation.
 */
#include "Platform/Vendor/IM/IMMessage.h"

namespace vendor {

// Members initialise in declaration order, so the copy of receiver needs conversationChatter_
// declared before to_, which moves from it.
IMMessage::IMMessage(QString receiver, Bodies bodies)
    : conversationChatter_(receiver), to_(std::move(receiver)), bodies_(std::move(bodies)) {}

}  // namespace vendor
