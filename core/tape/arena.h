#pragma once
// The tape's own memory: column storage of tape chunks is carved from large
// aligned blocks (huge pages where the system allows), so that a day's rows
// sit on few pages and a trim can hand whole blocks back to the system.
//
// Pieces from 4 KiB to 512 KiB come from the arena, rounded up to an eighth
// of a power of two; smaller and larger ones from the general heap. A freed
// piece waits on its size's list for the next request of that size; a block
// whose pieces are all free goes back to the system at the next
// `release_idle_blocks`. Safe to use from any thread (readers may drop the
// last reference to a chunk).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kova::tape {

class TapeArena {
 public:
  static constexpr size_t kBlockBytes = size_t{2} << 20;
  static constexpr size_t kSmallestPiece = 4096;
  static constexpr size_t kLargestPiece = size_t{512} << 10;

  TapeArena() = default;
  TapeArena(const TapeArena&) = delete;
  TapeArena& operator=(const TapeArena&) = delete;
  ~TapeArena();

  // Whether a request of `bytes` is served by the arena (else the heap).
  static bool takes(size_t bytes) { return bytes >= kSmallestPiece && bytes <= kLargestPiece; }
  // The size a request of `bytes` (≤ kLargestPiece) is rounded up to.
  static size_t piece_size(size_t bytes);

  // Throws std::bad_alloc when the system has no room.
  void* allocate(size_t bytes);
  void deallocate(void* piece, size_t bytes);

  // Hands every block whose pieces are all free back to the system; gives the
  // bytes returned.
  uint64_t release_idle_blocks();

  // Bytes of blocks taken from the system, and of pieces handed out.
  uint64_t held_bytes() const { return held_.load(std::memory_order_relaxed); }
  uint64_t used_bytes() const { return used_.load(std::memory_order_relaxed); }
  // Held but holding nothing: free pieces and the unused end of the newest block.
  uint64_t idle_bytes() const {
    const uint64_t h = held_bytes(), u = used_bytes();
    return h > u ? h - u : 0;
  }

 private:
  static constexpr size_t kSizes = 57;
  struct FreePiece {
    FreePiece* prev;
    FreePiece* next;
  };
  static size_t size_index(size_t piece);
  static size_t size_of_index(size_t index);
  void push_free(size_t index, void* piece);
  void unlink_free(size_t index, FreePiece* piece);
  void retire_bump_rest();
  static uintptr_t block_of(const void* p) {
    return reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kBlockBytes} - 1);
  }

  std::mutex lock_;
  std::array<FreePiece*, kSizes> free_{};
  std::unordered_map<uintptr_t, size_t> block_used_;  // block start → bytes handed out
  char* bump_ = nullptr;
  size_t bump_left_ = 0;
  std::atomic<uint64_t> held_{0};
  std::atomic<uint64_t> used_{0};
};

// A standard allocator over a shared arena; without an arena it is the heap.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  ArenaAllocator() = default;
  explicit ArenaAllocator(std::shared_ptr<TapeArena> arena) : arena_(std::move(arena)) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena()) {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (arena_ && n <= SIZE_MAX / sizeof(T) && TapeArena::takes(bytes))
      return static_cast<T*>(arena_->allocate(bytes));
    return std::allocator<T>{}.allocate(n);
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (arena_ && TapeArena::takes(bytes)) return arena_->deallocate(p, bytes);
    std::allocator<T>{}.deallocate(p, n);
  }
  const std::shared_ptr<TapeArena>& arena() const { return arena_; }

  // A value made without an initializer (`resize`, a sized vector) is left
  // default-initialised: the columns are written right after they grow, and
  // zeroing them first would touch every byte twice.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const {
    return arena_ == other.arena();
  }

 private:
  std::shared_ptr<TapeArena> arena_;
};

template <class T>
using ArenaVector = std::vector<T, ArenaAllocator<T>>;

}  // namespace kova::tape
