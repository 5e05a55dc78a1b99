// What VektCom.Dll shows to the outside: its own exports and nothing of what it is built from.
#include <gtest/gtest.h>

#include <string>

#include "platform/library.h"
#include "tests/support/bin_dir.h"

namespace {

// POSIX: the platform loader's attach entry. Windows: the load is DllMain's, which is no export.
#if defined(_WIN32)
constexpr bool kHasAttachEntry = false;
#else
constexpr bool kHasAttachEntry = true;
#endif

class Exports : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = kdxtest::binDir() + "/VektCom.Dll";
        library_ = platform::loadLibrary(path);
        ASSERT_NE(library_, nullptr) << platform::lastLoadError();
    }
    void TearDown() override {
        if (library_ != nullptr) platform::freeLibrary(library_);
    }
    platform::LibraryHandle library_ = nullptr;
};

TEST_F(Exports, ContractNamesAreExported) {
    for (const char *name :
         {"ComGetTickCount", "ComTickDelay", "ComGetTickCountFromLastCall", "ComDllMessageBox", "ComLoadString",
          "ComSetMessageBoxHandler", "_ZN11CComCounterC1Ev", "_ZN11CComCounteraSERKS_",
          "_ZN11CComCounter12GetTickCountEv", "_ZN11CComTimeoutC1Em", "_ZN11CComTimeoutaSERKS_",
          "_ZN11CComTimeout7RestartEm", "_ZNK11CComTimeout9RemainderEv"}) {
        EXPECT_NE(platform::findSymbol(library_, name), nullptr) << name;
    }
    EXPECT_EQ(platform::findSymbol(library_, "PlatformLibraryAttach") != nullptr, kHasAttachEntry);
}

// The platform layer is linked in statically; exported, its functions would take the place of
// another module's own copy.
TEST_F(Exports, InternalsStayHidden) {
    for (const char *name :
         {"_ZN7vektcom11attachGuardEv", "_ZN7vektcom20samePathIgnoringCaseEPKcS1_", "_ZN8platform11tickCountMsEv",
          "_ZN8platform11loadLibraryERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"}) {
        EXPECT_EQ(platform::findSymbol(library_, name), nullptr) << name;
    }
}

} // namespace
