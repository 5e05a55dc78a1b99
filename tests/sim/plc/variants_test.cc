// The library's variants, each a real pair of libraries in bin/variants/<name>/, and the
// library without VektCom.
#include <cstdlib>

#include "plc_fixture.h"

namespace plctest {
namespace {

// Drives the tests twice over: as the exports a complete pair must have, and as the names of the
// missing-<name> directories. A name added here therefore needs a variant directory of its own.
// The last entry is the one looked up in VektUsr.Dll.
const char *const kLookedUp[] = {
    "TmxMessage",
    "TmxDllVersion",
    "TmxDrvVersion",
    "TmxInitInterface",
    "TmxExitInterface",
    "TmxComUnloadDrv",
    "TmxGetChannelSetup",
    "TmxConnectChannel",
    "TmxDisconnectChannel",
    "TmxRdRTC",
    "TmxWrRTC",
    "TmxRdIOF",
    "TmxWrOF",
    "TmxRdClock",
    "TmxWrClock",
    "TmxRdDispReg",
    "TmxRdStatus",
    "TmxRdDBItem",
    "TmxWrDBItem",
    "TmxFFPToIEEE",
    "TmxAToFFP",
    "TmxFFPToA",
    "TmxConnectionDialog",
};

// Owns both handles until the end of the scope, so it must not be copied: each copy would free
// them again. A failed load leaves a null handle, which the tests check before they call find().
struct Pair {
    platform::LibraryHandle dll = nullptr;
    platform::LibraryHandle usr = nullptr;
    explicit Pair(const std::string &directory) {
        dll = platform::loadLibrary(directory + "/VektDll.Dll");
        usr = platform::loadLibrary(directory + "/VektUsr.Dll");
    }
    ~Pair() {
        if (usr != nullptr) platform::freeLibrary(usr);
        if (dll != nullptr) platform::freeLibrary(dll);
    }
    // Where the driver and the configurator look each export up.
    void *find(const std::string &name) const {
        return platform::findSymbol(name == "TmxConnectionDialog" ? usr : dll, name.c_str());
    }
};

std::string variant(const std::string &name) { return binDir() + "/variants/" + name; }

// Besides the exports, this asks for the mangled C++ name of platform::loadLibrary, which the
// library has to keep to itself.
TEST(VariantTest, TheMainLibraryHasEveryExportAndItsVersions) {
    Pair pair(binDir());
    ASSERT_NE(pair.dll, nullptr) << platform::lastLoadError();
    ASSERT_NE(pair.usr, nullptr) << platform::lastLoadError();
    for (const char *name : kLookedUp) EXPECT_NE(pair.find(name), nullptr) << name;
    Api api(pair.dll);
    EXPECT_EQ(api.dllVersion(), 1004012);
    EXPECT_EQ(api.drvVersion(), 2001005);
    // Nothing but the contract and the control interface leaves the library.
    EXPECT_EQ(platform::findSymbol(pair.dll,
                                   "_ZN8platform11loadLibraryERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
              nullptr);
}

TEST(VariantTest, VersionVariantsReportTheirVersion) {
    struct Case {
        const char *directory;
        std::int32_t version;
    };
    // A version is major * 1000000 + minor * 1000 + patch: 1.3.99 gives 1003099 and 1.3.100 gives
    // 1003100, so the numbers keep their order past two digits; 0.4.0 gives just 4000.
    const Case cases[] = {
        {"version-1.3.99", 1003099}, {"version-1.3.100", 1003100}, {"version-1.4.0", 1004000},
        {"version-2.0.5", 2000005},  {"version-0.4.0", 4000},
    };
    // Held open during the loop, so its handle value cannot be reused by a variant and the
    // comparison of handles below means something.
    Pair main(binDir());
    ASSERT_NE(main.dll, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.directory);
        Pair pair(variant(c.directory));
        ASSERT_NE(pair.dll, nullptr) << platform::lastLoadError();
        ASSERT_NE(pair.usr, nullptr) << platform::lastLoadError();
        // The files share one name; were the loader to hand back the library already loaded, the
        // checks below would look at the wrong one.
        ASSERT_NE(pair.dll, main.dll) << "a copy of its own, not the main library";
        Api api(pair.dll);
        EXPECT_EQ(api.dllVersion(), c.version);
        EXPECT_EQ(api.drvVersion(), 2001005);
        // Everything else works as in the main library, VektCom included.
        EXPECT_EQ(api.init(), 1);
        EXPECT_EQ(api.exit(), 0);
        for (const char *name : kLookedUp) EXPECT_NE(pair.find(name), nullptr) << name;
    }
    // Asked again after the variants came and went: loading them must not have changed the main
    // library.
    EXPECT_EQ(Api(main.dll).dllVersion(), 1004012);
}

// All exports that Api binds are present and the version is the usual one; only init() differs,
// answering 0 where the main library answers 1.
TEST(VariantTest, InitFailsVariantRefusesToInitialise) {
    Pair pair(variant("init-fails"));
    ASSERT_NE(pair.dll, nullptr) << platform::lastLoadError();
    Api api(pair.dll);
    EXPECT_EQ(api.init(), 0);
    EXPECT_EQ(api.dllVersion(), 1004012);
    tmxsim::Control sim(pair.dll);
    ASSERT_TRUE(sim.bound());
    EXPECT_FALSE(sim.initialised());
}

TEST(VariantTest, EachMissingVariantLacksExactlyItsExport) {
    // std::string rather than const char *, so that the comparison below is of text and not of
    // pointers.
    for (const std::string missing : kLookedUp) {
        SCOPED_TRACE(missing);
        Pair pair(variant("missing-" + missing));
        ASSERT_NE(pair.dll, nullptr) << platform::lastLoadError();
        ASSERT_NE(pair.usr, nullptr) << platform::lastLoadError();
        // Comparing two truth values checks both directions: the named export must be absent and
        // the other 22 present.
        for (const std::string name : kLookedUp) EXPECT_EQ(pair.find(name) == nullptr, name == missing) << name;
        // The dialog stays where the configurator takes it from, never in VektDll.
        EXPECT_EQ(platform::findSymbol(pair.dll, "TmxConnectionDialog"), nullptr);
    }
}

// Run in a fresh process: the library must be the first to load VektCom there.
TEST(VariantDeathTest, WithoutVektComInitAnswersNotReady) {
    // This style starts the test program anew for the child, which runs this test from its top and
    // so makes a directory of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kdxtest::TempDir lonely("plc-test");
    std::filesystem::copy_file(binDir() + "/VektDll.Dll", lonely.file("VektDll.Dll"));
    const std::string copy = lonely.file("VektDll.Dll");
    // The child ends with 2 if the copy did not load, 0 if init() was found and answered 0, and 1
    // otherwise. Only the refusal passes.
    EXPECT_EXIT(
        {
            platform::LibraryHandle library = platform::loadLibrary(copy);
            auto init = library != nullptr
                            ? platform::findFunction<TmxInitInterfaceFunction>(library, "TmxInitInterface")
                            : nullptr;
            const int code = library == nullptr ? 2 : init != nullptr && init() == 0 ? 0 : 1;
            // _Exit runs no destructor: the child's own copy of the directory goes here.
            std::error_code ignored;
            std::filesystem::remove_all(lonely.path(), ignored);
            std::_Exit(code);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace plctest
