#pragma once

#include "Classes/layout/KRDrawItemImage.h"

// The avatar slot of a card; the content view shows it in its own image view.
class KRDrawItemHead final : public KRDrawItemImage {};
