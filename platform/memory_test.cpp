#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace kova::platform {
namespace {

TEST(LargeBlock, IsAlignedZeroedAndWritable) {
  constexpr size_t kBytes = size_t{4} << 20, kAlign = size_t{2} << 20;
  void* block = map_large_block(kBytes, kAlign);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kAlign, 0u);
  auto* bytes = static_cast<unsigned char*>(block);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[kBytes - 1], 0);
  std::memset(block, 7, kBytes);
  unmap_large_block(block, kBytes);
}

TEST(LargeBlock, RefusesSizesThatAreNotWholeAlignments) {
  EXPECT_EQ(map_large_block(0, 4096), nullptr);
  EXPECT_EQ(map_large_block(6144, 4096), nullptr);
  EXPECT_EQ(map_large_block(8192, 3000), nullptr);
}

}  // namespace
}  // namespace kova::platform
