/*
 * Defines the draft row's model support from its header's field list.
 */
#include "Classes/DB/rows/KRDraft.h"

FND_DEFINE_MODEL(KRDraft, KRDBModel, KRDraft_FIELDS)
