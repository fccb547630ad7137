/*
 * Defines the model side of MessageModel with no declared fields.
 */
#include "Classes/chat/MessageModel.h"

FND_DEFINE_MODEL(MessageModel, KRModel, FND_NO_FIELDS)
