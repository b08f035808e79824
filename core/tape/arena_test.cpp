#include "core/tape/arena.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/tape/chunk.h"

namespace kova::tape {
namespace {

TEST(TapeArena, PieceSizesRoundUpToAnEighthOfAPowerOfTwo) {
  const std::pair<size_t, size_t> cases[] = {
      {4096, 4096},     {4097, 4608},     {6144, 6144},      {8192, 8192},
      {8193, 9216},     {49'152, 49'152}, {49'153, 53'248},  {65'536, 65'536},
      {400'000, 425'984}, {458'753, 491'520}, {524'288, 524'288},
  };
  for (const auto& [bytes, size] : cases) EXPECT_EQ(TapeArena::piece_size(bytes), size) << bytes;
  EXPECT_FALSE(TapeArena::takes(4095));
  EXPECT_FALSE(TapeArena::takes(524'289));
}

TEST(TapeArena, ReusesFreedPiecesAndGivesIdleBlocksBack) {
  TapeArena arena;
  void* a = arena.allocate(32'768);
  void* b = arena.allocate(32'768);
  EXPECT_EQ(arena.held_bytes(), TapeArena::kBlockBytes);
  EXPECT_EQ(arena.used_bytes(), 65'536u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 4096, 0u);
  std::memset(a, 1, 32'768);
  std::memset(b, 2, 32'768);
  arena.deallocate(a, 32'768);
  EXPECT_EQ(arena.release_idle_blocks(), 0u);  // b still lives in the block
  EXPECT_EQ(arena.allocate(31'000), a);        // same size: the freed piece
  arena.deallocate(a, 31'000);
  arena.deallocate(b, 32'768);
  EXPECT_EQ(arena.used_bytes(), 0u);
  EXPECT_EQ(arena.release_idle_blocks(), TapeArena::kBlockBytes);
  EXPECT_EQ(arena.held_bytes(), 0u);
  // Usable again after giving everything back.
  void* c = arena.allocate(100'000);
  std::memset(c, 3, 100'000);
  arena.deallocate(c, 100'000);
}

TEST(TapeArena, FillsManyBlocksAndFreesThemOutOfOrder) {
  TapeArena arena;
  std::vector<std::pair<void*, size_t>> pieces;
  for (size_t i = 0; i < 400; ++i) {
    const size_t bytes = 4096 + (i % 7) * 9'000;
    pieces.emplace_back(arena.allocate(bytes), bytes);
    std::memset(pieces.back().first, static_cast<int>(i), bytes);
  }
  EXPECT_GT(arena.held_bytes(), 2 * TapeArena::kBlockBytes);
  for (size_t i = 0; i < pieces.size(); i += 2) arena.deallocate(pieces[i].first, pieces[i].second);
  for (size_t i = 1; i < pieces.size(); i += 2)
    EXPECT_EQ(*static_cast<unsigned char*>(pieces[i].first), static_cast<unsigned char>(i));
  for (size_t i = 1; i < pieces.size(); i += 2) arena.deallocate(pieces[i].first, pieces[i].second);
  EXPECT_EQ(arena.used_bytes(), 0u);
  arena.release_idle_blocks();
  EXPECT_EQ(arena.held_bytes(), 0u);
}

TEST(TapeArena, ChunkColumnsLiveInTheArenaAndTheirCopiesToo) {
  auto arena = std::make_shared<TapeArena>();
  TapeChunk chunk{ArenaAllocator<char>(arena)};
  reserve_chunk_rows(chunk, 4096);
  // 8 + 4 × 4 + 2 × 2 bytes a row, each column its own piece.
  EXPECT_EQ(arena->used_bytes(), 4096u * 28);
  for (uint32_t i = 0; i < 5000; ++i) {
    OptionPrint p;
    p.time_us = i;
    p.size = 1;
    p.price = 100;
    p.premium = 100;
    append_row(chunk, chunk.rows(), p);
  }
  const TapeChunk front = split_chunk_front(chunk);
  EXPECT_EQ(front.memory(), chunk.memory());
  const TapeChunk copy = clone_chunk(front);
  EXPECT_EQ(copy.memory(), chunk.memory());
  EXPECT_EQ(decode_row(copy, 4095).time_us, 4095u);
  EXPECT_EQ(decode_row(chunk, 0).time_us, 4096u);
  const TapeChunk private_copy = copy_chunk_rows(chunk, 0, 10);
  EXPECT_FALSE(private_copy.memory().arena());  // a reader's copy is on the heap
}

}  // namespace
}  // namespace kova::tape
