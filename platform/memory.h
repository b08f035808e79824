#pragma once
// Large memory blocks taken straight from the system, for stores that manage
// their own memory and want to give it back whole.

#include <cstddef>

namespace kova::platform {

// A zeroed, read-write block of `bytes` starting at a multiple of `align`
// (both powers of two, `bytes` a multiple of `align`); null when the system
// has no room. Where the system allows, the block is backed by huge pages.
void* map_large_block(size_t bytes, size_t align);

// Gives a block of `map_large_block` back to the system.
void unmap_large_block(void* block, size_t bytes);

// Whether the system backs blocks by huge pages when asked (transparent huge
// pages set to "always" or "madvise").
bool huge_pages_available();

}  // namespace kova::platform
