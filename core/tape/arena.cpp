#include "core/tape/arena.h"

#include <bit>
#include <new>

#include "platform/memory.h"

namespace kova::tape {

// Sizes: 4 KiB, then eight steps in each doubling up to 512 KiB (a piece
// holds at most an eighth more than asked for: the open tails grow in these
// steps, and their unused room is the tape's own waste).
size_t TapeArena::piece_size(size_t bytes) {
  if (bytes <= kSmallestPiece) return kSmallestPiece;
  const size_t k = std::bit_width(bytes - 1) - 1;  // 2^k < bytes ≤ 2^(k+1)
  const size_t step = size_t{1} << (k - 3);
  return (bytes + step - 1) / step * step;
}

size_t TapeArena::size_index(size_t piece) {
  if (piece <= kSmallestPiece) return 0;
  const size_t k = std::bit_width(piece - 1) - 1;
  const size_t step = size_t{1} << (k - 3);
  return 1 + (k - 12) * 8 + (piece / step - 9);
}

size_t TapeArena::size_of_index(size_t index) {
  if (index == 0) return kSmallestPiece;
  const size_t k = (index - 1) / 8 + 12;
  return (size_t{1} << (k - 3)) * ((index - 1) % 8 + 9);
}

TapeArena::~TapeArena() {
  for (const auto& [block, used] : block_used_)
    platform::unmap_large_block(reinterpret_cast<void*>(block), kBlockBytes);
}

void TapeArena::push_free(size_t index, void* piece) {
  auto* f = static_cast<FreePiece*>(piece);
  f->prev = nullptr;
  f->next = free_[index];
  if (f->next) f->next->prev = f;
  free_[index] = f;
}

void TapeArena::unlink_free(size_t index, FreePiece* f) {
  if (f->prev)
    f->prev->next = f->next;
  else
    free_[index] = f->next;
  if (f->next) f->next->prev = f->prev;
}

// The rest of the newest block becomes free pieces, largest sizes first.
void TapeArena::retire_bump_rest() {
  while (bump_left_ >= kSmallestPiece) {
    size_t index = kSizes - 1;
    while (size_of_index(index) > bump_left_) --index;
    const size_t size = size_of_index(index);
    push_free(index, bump_);
    bump_ += size;
    bump_left_ -= size;
  }
  bump_ = nullptr;
  bump_left_ = 0;
}

void* TapeArena::allocate(size_t bytes) {
  const size_t size = piece_size(bytes);
  const size_t index = size_index(size);
  std::lock_guard g(lock_);
  void* piece = nullptr;
  if (FreePiece* f = free_[index]) {
    unlink_free(index, f);
    piece = f;
  } else {
    if (bump_left_ < size) {
      retire_bump_rest();
      void* block = platform::map_large_block(kBlockBytes, kBlockBytes);
      if (!block) throw std::bad_alloc();
      block_used_.emplace(reinterpret_cast<uintptr_t>(block), 0);
      held_.fetch_add(kBlockBytes, std::memory_order_relaxed);
      bump_ = static_cast<char*>(block);
      bump_left_ = kBlockBytes;
    }
    piece = bump_;
    bump_ += size;
    bump_left_ -= size;
  }
  block_used_[block_of(piece)] += size;
  used_.fetch_add(size, std::memory_order_relaxed);
  return piece;
}

void TapeArena::deallocate(void* piece, size_t bytes) {
  if (!piece) return;
  const size_t size = piece_size(bytes);
  std::lock_guard g(lock_);
  push_free(size_index(size), piece);
  block_used_[block_of(piece)] -= size;
  used_.fetch_sub(size, std::memory_order_relaxed);
}

uint64_t TapeArena::release_idle_blocks() {
  std::lock_guard g(lock_);
  std::vector<uintptr_t> idle;
  for (const auto& [block, used] : block_used_)
    if (used == 0) idle.push_back(block);
  if (idle.empty()) return 0;
  auto is_idle = [&](const void* p) {
    const uintptr_t b = block_of(p);
    for (const uintptr_t i : idle)
      if (i == b) return true;
    return false;
  };
  if (bump_ && is_idle(bump_)) {
    bump_ = nullptr;
    bump_left_ = 0;
  }
  for (size_t index = 0; index < kSizes; ++index) {
    for (FreePiece* f = free_[index]; f;) {
      FreePiece* next = f->next;
      if (is_idle(f)) unlink_free(index, f);
      f = next;
    }
  }
  for (const uintptr_t b : idle) {
    block_used_.erase(b);
    platform::unmap_large_block(reinterpret_cast<void*>(b), kBlockBytes);
  }
  const uint64_t returned = uint64_t{idle.size()} * kBlockBytes;
  held_.fetch_sub(returned, std::memory_order_relaxed);
  return returned;
}

}  // namespace kova::tape
