/*
 * Builds a message addressed to one receiver.
 */
#include "Platform/Clients/IM/IMMessage.h"

namespace clients {

// Members are initialized in declaration order, conversationChatter_ before to_, so receiver is
// copied before it is moved from.
IMMessage::IMMessage(QString receiver, Bodies bodies)
    : conversationChatter_(receiver), to_(std::move(receiver)), bodies_(std::move(bodies)) {}

}  // namespace clients
