/*
 * Loads small libraries from the platform_attach directory and checks how they are mapped,
 * attached, refused, shared and released. A library has one mapping in the process however many
 * handles refer to it, so a reference left over by one test would upset another that expects the
 * library to be unmapped. The KdxTestAttachCount export tells how often the present mapping was
 * attached, which separates a new mapping from one more reference to an old one.
 */
#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "tests/support/bin_dir.h"

namespace {

using kdxtest::binDir;

std::string testLibrary(const std::string &kind) { return binDir() + "/platform_attach/libkdx_attach_" + kind + ".so"; }

// Asks the system's loader directly, so that the answer does not depend on the layer being tested.
bool isMapped(const std::string &path) {
#if defined(_WIN32)
    // GetModuleHandleA takes no reference, so there is nothing to release.
    return ::GetModuleHandleA(std::filesystem::absolute(path).string().c_str()) != nullptr;
#else
    // RTLD_NOLOAD maps nothing, but a hit still adds a reference. Without the dlclose the library
    // would stay mapped after its last real user had freed it.
    void *probe = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (probe != nullptr) ::dlclose(probe);
    return probe != nullptr;
#endif
}

// Whether a module path names `path`'s file (the loader's own spelling of it on Windows).
void expectSameFile(const std::string &modulePath, const std::string &path) {
#if defined(_WIN32)
    EXPECT_TRUE(std::filesystem::equivalent(modulePath, path)) << modulePath << " vs " << path;
#else
    EXPECT_EQ(modulePath, std::filesystem::canonical(path).string());
#endif
}

TEST(PlatformLoadLibrary, AcceptingLibraryAttachesOncePerMapping) {
    const std::string path = testLibrary("accept");
    ASSERT_FALSE(isMapped(path));
    platform::LibraryHandle first = platform::loadLibrary(path);
    ASSERT_NE(first, nullptr) << platform::lastLoadError();
    EXPECT_EQ(platform::lastLoadError(), "");
    // The pointer is good only while the library is mapped, so count() is not called after the
    // last free below.
    auto count = platform::findFunction<int (*)()>(first, "KdxTestAttachCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);

    // A second load, also by bare name, finds the mapping and does not attach again.
    platform::LibraryHandle second = platform::loadLibrary("libkdx_attach_accept.so");
    ASSERT_NE(second, nullptr) << platform::lastLoadError();
    EXPECT_EQ(second, first);
    EXPECT_EQ(count(), 1);

    // Equal handles still stand for two references: the first free leaves the library mapped, the
    // second unmaps it.
    EXPECT_TRUE(platform::freeLibrary(second));
    EXPECT_TRUE(isMapped(path));
    EXPECT_TRUE(platform::freeLibrary(first));
    EXPECT_FALSE(isMapped(path));

    // A new mapping attaches afresh.
    platform::LibraryHandle third = platform::loadLibrary(path);
    ASSERT_NE(third, nullptr);
    // 1 and not 2: nothing is carried over from the mapping that was released.
    EXPECT_EQ(platform::findFunction<int (*)()>(third, "KdxTestAttachCount")(), 1);
    // modulePath takes an address inside a module, here that of an exported function.
    expectSameFile(platform::modulePath(platform::findSymbol(third, "KdxTestAttachCount")), path);
    EXPECT_TRUE(platform::freeLibrary(third));
}

TEST(PlatformFindLoadedLibrary, NeverLoadsNorAttaches) {
    const std::string path = testLibrary("accept");
    EXPECT_EQ(platform::findLoadedLibrary(path), nullptr);
    EXPECT_FALSE(platform::isLibraryLoaded(path));
    EXPECT_FALSE(isMapped(path));

    platform::LibraryHandle loaded = platform::loadLibrary(path);
    ASSERT_NE(loaded, nullptr) << platform::lastLoadError();
    // The bare name matches a library that was loaded by its full path.
    platform::LibraryHandle found = platform::findLoadedLibrary("libkdx_attach_accept.so");
    EXPECT_EQ(found, loaded);
    EXPECT_TRUE(platform::isLibraryLoaded(path));
    EXPECT_EQ(platform::findFunction<int (*)()>(loaded, "KdxTestAttachCount")(), 1);

    // The found reference is one of its own: the library stays until both are released.
    EXPECT_TRUE(platform::freeLibrary(loaded));
    EXPECT_TRUE(isMapped(path));
    EXPECT_TRUE(platform::freeLibrary(found));
    EXPECT_FALSE(platform::isLibraryLoaded(path));
    EXPECT_EQ(platform::findLoadedLibrary(""), nullptr);
}

TEST(PlatformLoadLibrary, RefusingLibraryFailsAndIsUnmapped) {
    const std::string path = testLibrary("refuse");
    EXPECT_EQ(platform::loadLibrary(path), nullptr);
    EXPECT_EQ(platform::lastLoadError(), "library refused to load: " + path);
    // A library must be mapped before it can refuse, so the failed load has to undo the mapping;
    // the caller got no handle to do it with.
    EXPECT_FALSE(isMapped(path));
}

TEST(PlatformLoadLibrary, DependenciesAttachThemselvesOnly) {
    const std::string path = testLibrary("uses_accept");
    // Unmapped at the start, so that the count of 1 below is the work of this load alone.
    ASSERT_FALSE(isMapped(testLibrary("accept")));
    platform::LibraryHandle library = platform::loadLibrary(path);
    ASSERT_NE(library, nullptr) << platform::lastLoadError();
    // The dependency was mapped by this load and attached once; its entry, visible through the
    // dependent's handle, is not taken for the dependent's own.
    platform::LibraryHandle dependency = platform::loadLibrary("libkdx_attach_accept.so");
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(platform::findFunction<int (*)()>(dependency, "KdxTestAttachCount")(), 1);
    // This gives back only the reference taken by name; the dependent still holds the library
    // until it is freed itself.
    EXPECT_TRUE(platform::freeLibrary(dependency));
    EXPECT_TRUE(platform::freeLibrary(library));
    EXPECT_FALSE(isMapped(testLibrary("accept")));
}

TEST(PlatformLoadLibrary, DependenciesAttachFirst) {
    // The order is not observed directly: the test has only the success of the load to go by.
    platform::LibraryHandle library = platform::loadLibrary(testLibrary("after_accept"));
    EXPECT_NE(library, nullptr) << platform::lastLoadError();
    EXPECT_TRUE(platform::freeLibrary(library));
}

TEST(PlatformLoadLibrary, RefusingDependencyFailsTheLoad) {
    const std::string path = testLibrary("uses_refuse");
    EXPECT_EQ(platform::loadLibrary(path), nullptr);
#if defined(_WIN32)
    // The system does not say which of the libraries refused.
    EXPECT_EQ(platform::lastLoadError(), "library refused to load: " + path);
#else
    // The message names the dependency as well, since the caller knows only the library it asked
    // for.
    EXPECT_EQ(platform::lastLoadError(),
              "library refused to load: " + path + " (its dependency " + testLibrary("refuse") + " refused)");
#endif
    // A refusal further down undoes the whole load, the dependent as well as the dependency.
    EXPECT_FALSE(isMapped(path));
    EXPECT_FALSE(isMapped(testLibrary("refuse")));
}

TEST(PlatformLoadLibrary, FailuresExplainThemselves) {
    EXPECT_EQ(platform::loadLibrary(binDir() + "/platform_attach/NoSuch.Dll"), nullptr);
    // Only the file name is looked for; the wording around it is left open.
    EXPECT_NE(platform::lastLoadError().find("NoSuch.Dll"), std::string::npos) << platform::lastLoadError();
    // Not loaded yet and not on the search path.
    EXPECT_EQ(platform::loadLibrary("libkdx_attach_refuse.so"), nullptr);
    EXPECT_FALSE(platform::lastLoadError().empty());
    EXPECT_EQ(platform::loadLibrary(""), nullptr);
    EXPECT_EQ(platform::lastLoadError(), "empty library name");
    // A null handle is an ordinary failure for both calls.
    EXPECT_EQ(platform::findSymbol(nullptr, "x"), nullptr);
    EXPECT_FALSE(platform::freeLibrary(nullptr));
}

TEST(PlatformLoadLibrary, LastErrorBelongsToTheThread) {
    EXPECT_EQ(platform::loadLibrary("/no/such/library.so"), nullptr);
    std::string other = "unset";
    // The new thread has loaded nothing, so its text is empty. The join comes before other is
    // read, which keeps the two threads from touching it at once.
    std::thread([&] { other = platform::lastLoadError(); }).join();
    EXPECT_EQ(other, "");
    // Asking in the other thread must not have cleared this thread's text.
    EXPECT_FALSE(platform::lastLoadError().empty());
}

TEST(PlatformLoadLibrary, PinnedLibraryOutlivesItsLastFree) {
    const std::string path = binDir() + "/platform_attach/libkdx_pinned.so";
    platform::LibraryHandle library = platform::loadLibrary(path);
    ASSERT_NE(library, nullptr) << platform::lastLoadError();
    // Null lies in no library, so there is nothing to pin.
    EXPECT_FALSE(platform::pinLibraryContaining(nullptr));
    EXPECT_TRUE(platform::pinLibraryContaining(platform::findSymbol(library, "KdxTestPinned")));
    EXPECT_TRUE(platform::freeLibrary(library));
    // The free succeeded, yet the pin keeps the file mapped. Pinning one of the attach libraries
    // instead would break the tests that expect those to go.
    EXPECT_TRUE(isMapped(path));
}

#if !defined(_WIN32)
// The export table answers exactly as the loader's look-up does: the library's own functions
// and data, a dependency's export seen through the handle, names that are not there, and a
// system library full of versioned and indirect symbols.
TEST(PlatformSymbolTable, AnswersAsTheLoaderDoes) {
    struct Library {
        std::string path;
        std::vector<const char *> names;
    };
    // The first name of a list must exist, since front() is looked up on its own below.
    // "KdxTestDependencyEntr" and "KdxTestDependencyEntryX", one letter short and one too long,
    // catch a comparison that is content with a common beginning.
    const std::vector<Library> libraries = {
        {testLibrary("uses_accept"),
         {"KdxTestDependencyEntry", "PlatformLibraryAttach", "KdxTestAttachCount", "nothing", "",
          "KdxTestDependencyEntr", "KdxTestDependencyEntryX"}},
        {"libm.so.6", {"cos", "sin", "exp", "log", "pow", "floor", "signgam", "frexp", "no_such_function"}},
    };
    for (const Library &library : libraries) {
        platform::LibraryHandle handle = platform::loadLibrary(library.path);
        ASSERT_NE(handle, nullptr) << library.path << ": " << platform::lastLoadError();
        const platform::SymbolTable table = platform::symbolTableOf(handle);
        EXPECT_EQ(table.library, handle);
        EXPECT_NE(table.hash, nullptr) << library.path << ": a table of the form this platform reads";
        for (const char *name : library.names) {
            // Absent names are compared too: both look-ups must then give null.
            EXPECT_EQ(platform::findSymbol(table, name), platform::findSymbol(handle, name))
                << library.path << " " << name;
        }
        // Without this the loop above would also pass if both look-ups found nothing at all.
        EXPECT_NE(platform::findSymbol(table, library.names.front()), nullptr) << library.path;
        EXPECT_EQ(platform::findSymbol(table, nullptr), nullptr);
        platform::freeLibrary(handle);
    }
    // A table made from a null handle has no hash, and a look-up in it finds nothing.
    const platform::SymbolTable empty = platform::symbolTableOf(nullptr);
    EXPECT_EQ(empty.hash, nullptr);
    EXPECT_EQ(platform::findSymbol(empty, "cos"), nullptr);
}

#endif // ELF tables

TEST(PlatformModulePath, NamesTheExecutable) {
    // A static object lies in the executable's image, so its address leads to the executable; that
    // of a local variable, on the stack, would not.
    static int anchor = 0;
#if defined(_WIN32)
    char self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameA(nullptr, self, sizeof self), 0u);
    EXPECT_EQ(platform::modulePath(&anchor), std::string(self));
#else
    // On Linux this link names the running executable, and canonical() follows it to the real
    // path.
    EXPECT_EQ(platform::modulePath(&anchor), std::filesystem::canonical("/proc/self/exe").string());
#endif
    EXPECT_EQ(platform::modulePath(nullptr), "");
}

} // namespace
