// Making the adapter store what it was sent: "sdf", then one "ssf" per sensor. Two variants with
// deliberately different loop conditions: the one with progress starts the "ssf" series only on
// "1" and stops at "0"; the quiet one starts on any reply and stops only at an empty one.
#pragma once

#include <QString>
#include <cstdint>

namespace bp {

struct AdapterPort;
class UserSide;

inline constexpr std::int32_t kSdfTimeoutMs = 2500;
inline constexpr std::int32_t kSsfTimeoutMs = 1000;

// 1 when every reply received was neither empty nor "0"; 0 when any step failed or the port
// did not open.
int StoreToFlash(AdapterPort& port, UserSide& user);
int StoreToFlashQuiet(AdapterPort& port);

}  // namespace bp
