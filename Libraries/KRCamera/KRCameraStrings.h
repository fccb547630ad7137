#pragma once

#include <QString>

// The camera's visible texts by key (its "KRCamera" table); a key the table lacks comes back as itself.
[[nodiscard]] QString KRCameraText(const QString& key);
