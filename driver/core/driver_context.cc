#include "driver/core/driver_context.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace kdx {
namespace {

// The contexts alive in this module, kept so that a command can tell its object's context from
// garbage without a lock: a list of slots, newest first, each holding a live context or null.
// Commands only read it; creation and deletion write under a mutex, taking a free slot before
// adding one. Slots are never freed, so a reader may always follow the list; their number is
// the most contexts that were alive at once.
struct Slot {
    std::atomic<DriverContext *> context{nullptr};
    Slot *next = nullptr; // fixed before the slot is published
};

struct SlotList {
    std::atomic<Slot *> head{nullptr};
    std::mutex writers;

    SlotList() = default;
    SlotList(const SlotList &) = delete;
    SlotList &operator=(const SlotList &) = delete;
    // The module's unload: nothing runs on a context any more.
    ~SlotList() {
        for (Slot *slot = head.load(std::memory_order_relaxed); slot != nullptr;) {
            delete std::exchange(slot, slot->next);
        }
    }
};

SlotList &slots() {
    static SlotList list;
    return list;
}

} // namespace

DriverContext::DriverContext()
    : keyNameTable{}, driverNumber(0), vektUsrModule(nullptr),
      vektDllModule(nullptr), vektDllSymbols{}, channels{}, libraryDirectory{}, clientId(0), singleReferenceChar(0),
      statusText(nullptr), owner(nullptr), runningProcedures(0), hangUpUnderWay{} {}

DriverContext::~DriverContext() = default;

DriverContext *createContext(CTvxDrv &driver) {
    auto *context = new DriverContext();
    context->owner = &driver;
    SlotList &list = slots();
    std::lock_guard<std::mutex> lock(list.writers);
    Slot *slot = list.head.load(std::memory_order_relaxed);
    while (slot != nullptr && slot->context.load(std::memory_order_relaxed) != nullptr) {
        slot = slot->next;
    }
    if (slot == nullptr) {
        slot = new Slot;
        slot->next = list.head.load(std::memory_order_relaxed);
        list.head.store(slot, std::memory_order_release);
    }
    slot->context.store(context, std::memory_order_release);
    return context;
}

void destroyContext(DriverContext *context) {
    if (context == nullptr) {
        return;
    }
    SlotList &list = slots();
    {
        std::lock_guard<std::mutex> lock(list.writers);
        for (Slot *slot = list.head.load(std::memory_order_relaxed); slot != nullptr; slot = slot->next) {
            if (slot->context.load(std::memory_order_relaxed) == context) {
                slot->context.store(nullptr, std::memory_order_release);
                break;
            }
        }
    }
    delete context;
}

void PrepareContextRegistry() { slots(); }

DriverContext *liveContext(const CTvxDrv &driver) {
    DriverContext *candidate = driver.context;
    if (candidate == nullptr) {
        return nullptr;
    }
    // Compare addresses only: the pointer is not dereferenced until it is known to be ours.
    for (const Slot *slot = slots().head.load(std::memory_order_acquire); slot != nullptr; slot = slot->next) {
        if (slot->context.load(std::memory_order_acquire) == candidate) {
            return candidate->owner == &driver ? candidate : nullptr;
        }
    }
    return nullptr;
}

} // namespace kdx
