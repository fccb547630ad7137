#pragma once

#include <QString>

#include <optional>

// Device identifier texts sent with the install tracking.
namespace NSString_MacString {

// Hardware address of the interface "en0" as "AA:BB:CC:DD:EE:FF"; empty, with a console line saying why,
// when there is no such interface or its address cannot be read.
[[nodiscard]] std::optional<QString> macString();
// The advertising identifier's text, or "".
[[nodiscard]] QString idfaString();
// The vendor identifier's text, or "".
[[nodiscard]] QString idfvString();

}  // namespace NSString_MacString
