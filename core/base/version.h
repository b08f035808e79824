#pragma once
// The program's version and the User-Agent it sends to the platform.

namespace kova {

inline constexpr const char* kVersion = "0.12.6";
inline constexpr const char* kUserAgent = "Kova-Terminal/0.12.6";

}  // namespace kova
