// The slot table behind handles. Slots live in fixed chunks that never move,
// and each slot's generation is atomic, so resolving a handle is safe from
// any thread (a static event raised off the main thread checks its targets).
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/log/Log.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace s3d {
namespace {

constexpr std::uint32_t kChunkSize = 4096;
constexpr std::uint32_t kMaxChunks = 4096;  // 16 million live objects

struct Slot {
  std::atomic<std::uint32_t> generation{1};
  std::atomic<Object*> object{nullptr};
};

struct Chunk {
  std::array<Slot, kChunkSize> slots;
};

class ObjectTable {
 public:
  Handle add(Object* object) {
    std::lock_guard lock(mutex_);
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = next_++;
      const std::uint32_t chunk = index / kChunkSize;
      if (chunk >= kMaxChunks) {
        log::error("object table is full ({} objects)", index);
        std::abort();
      }
      if (!chunks_[chunk].load()) chunks_[chunk].store(new Chunk());
    }
    Slot& slot = slotAt(index);
    slot.object.store(object);
    return Handle{index, slot.generation.load()};
  }

  void remove(Handle handle) {
    std::lock_guard lock(mutex_);
    Slot& slot = slotAt(handle.index);
    slot.object.store(nullptr);
    slot.generation.fetch_add(1);
    free_.push_back(handle.index);
  }

  Object* resolve(Handle handle) const {
    if (!handle.valid()) return nullptr;
    const std::uint32_t chunk = handle.index / kChunkSize;
    if (chunk >= kMaxChunks) return nullptr;
    Chunk* c = chunks_[chunk].load();
    if (!c) return nullptr;
    const Slot& slot = c->slots[handle.index % kChunkSize];
    Object* object = slot.object.load();
    if (slot.generation.load() != handle.generation) return nullptr;
    return object;
  }

 private:
  Slot& slotAt(std::uint32_t index) { return chunks_[index / kChunkSize].load()->slots[index % kChunkSize]; }

  std::mutex mutex_;
  std::array<std::atomic<Chunk*>, kMaxChunks> chunks_{};
  std::vector<std::uint32_t> free_;
  std::uint32_t next_ = 0;
};

// Never destroyed: references held in static fields may be read while the
// process exits.
ObjectTable& table() {
  static ObjectTable* instance = new ObjectTable();
  return *instance;
}

}  // namespace

Object::Object() : handle_(table().add(this)) {}
Object::~Object() { table().remove(handle_); }

Object* resolve(Handle handle) { return table().resolve(handle); }

void emptyReferenceUsed(const char* typeName) {
  log::error("an empty reference to {} was used; its target was destroyed or never set", typeName);
  std::abort();
}

}  // namespace s3d
