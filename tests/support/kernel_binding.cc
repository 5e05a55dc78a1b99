// Suites that link the driver's pieces directly bind the host kernel once, as the plug-in's
// load does.
#include <gtest/gtest.h>

#include "driver/core/kernel.h"

namespace {

class KernelBinding : public ::testing::Environment {
public:
    void SetUp() override { kdx::kernel::bind(); }
    void TearDown() override { kdx::kernel::unbind(); }
};

const auto *const g_binding = ::testing::AddGlobalTestEnvironment(new KernelBinding);

} // namespace
