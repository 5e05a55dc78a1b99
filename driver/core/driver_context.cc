#include "driver/core/driver_context.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kdx {
namespace {

// Contexts alive in this module. Small: one per started driver instance.
std::mutex g_liveMutex;
std::vector<DriverContext *> &liveContexts() {
    static std::vector<DriverContext *> contexts;
    return contexts;
}

} // namespace

DriverContext::DriverContext()
    : keyNameTable{}, driverNumber(0), vektUsrModule(nullptr), vektDllModule(nullptr), channels{},
      libraryDirectory{}, clientId(0), singleReferenceChar(0), statusText(nullptr), owner(nullptr),
      runningProcedures(0) {}

DriverContext::~DriverContext() = default;

DriverContext *createContext(CTvxDrv &driver) {
    auto *context = new DriverContext();
    context->owner = &driver;
    std::lock_guard<std::mutex> lock(g_liveMutex);
    liveContexts().push_back(context);
    return context;
}

void destroyContext(DriverContext *context) {
    if (context == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        auto &contexts = liveContexts();
        contexts.erase(std::remove(contexts.begin(), contexts.end(), context), contexts.end());
    }
    delete context;
}

std::size_t liveContextCount() {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return liveContexts().size();
}

DriverContext *liveContext(const CTvxDrv &driver) {
    DriverContext *candidate = driver.context;
    if (candidate == nullptr) {
        return nullptr;
    }
    // Compare addresses only: the pointer is not dereferenced until it is known to be ours.
    std::lock_guard<std::mutex> lock(g_liveMutex);
    const auto &contexts = liveContexts();
    if (std::find(contexts.begin(), contexts.end(), candidate) == contexts.end()) {
        return nullptr;
    }
    return candidate->owner == &driver ? candidate : nullptr;
}

} // namespace kdx
