#pragma once
// Client order ids: the key that makes a repeated order send safe.

#include <cstdint>
#include <span>
#include <string>

namespace kova {

// "tm" and 24 lower-case hex digits from 12 random bytes. The bytes come
// from the system's random generator, else from its secondary source, else
// from the clock (the low 64 bits of the nanoseconds since 1970, then four
// zero bytes). Thread-safe; never fails.
std::string new_client_order_id();

// A random source: fills the bytes and says whether it could.
using RandomFill = bool (*)(std::span<uint8_t> out);

// `new_client_order_id` with its sources given: `primary`, then `secondary`,
// then `now_ns` (nanoseconds since 1970; 0 is used before 1970).
std::string client_order_id_from(RandomFill primary, RandomFill secondary, int64_t now_ns);

}  // namespace kova
