/*
 * Prepares the process a fuzz target runs in and hands it the pieces each input needs. initialize
 * comes first: it rewrites the arguments, creates the scratch directory and binds the kernel, and
 * the path it leaves in g_scratch is what scratchDir and InScratchDir rely on. A target then
 * enters that directory, writes its input there and lets the driver read it into a HostObject. A
 * broken property ends the process through fail.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "driver/core/config_loader.h"
#include "driver/core/driver_context.h"
#include "driver/core/kernel.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/path.h"
#include "sim/kernel/tvxsim.h"
#include "tools/kdxhost/request.h"

namespace kdxfuzz {
namespace {

std::string g_scratch;

void removeScratch() {
    // The error code overload keeps a failed removal from throwing during exit.
    if (!g_scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_scratch, ignored);
    }
}

std::string absolute(const std::string &cwd, const std::string &path) {
    return path.empty() || path[0] == '/' ? path : cwd + "/" + path;
}

// libFuzzer reads the arguments after LLVMFuzzerInitialize; the rewritten list lives on.
void fixArtifactPaths(int *argc, char ***argv) {
    static std::vector<std::string> texts;
    static std::vector<char *> pointers;
    const std::string cwd = platform::currentDirectory();
    bool hasPrefix = false;
    for (int k = 0; k < *argc; ++k) {
        std::string arg = (*argv)[k];
        // With the current directory /work, "-artifact_prefix=out/" becomes
        // "-artifact_prefix=/work/out/"; an empty or absolute value stays as given.
        for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (arg.compare(0, flag.size(), flag) == 0) {
                arg = flag + absolute(cwd, arg.substr(flag.size()));
            }
        }
        hasPrefix = hasPrefix || arg.compare(0, 17, "-artifact_prefix=") == 0;
        texts.push_back(arg);
    }
    if (!hasPrefix) {
        texts.push_back("-artifact_prefix=" + cwd + "/");
    }
    // Pointers are taken only once texts is complete: a later push_back could move the strings and
    // leave them dangling.
    for (std::string &text : texts) {
        pointers.push_back(text.data());
    }
    // argv ends in a null pointer that argc does not count.
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = pointers.data();
}

} // namespace

void fail(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
    std::abort();
}

void initialize(int *argc, char ***argv) {
    fixArtifactPaths(argc, argv);
    // Every input is written to a file and read back: a memory file system (when the machine
    // has one and TMPDIR names no other place) spares the disk's journal a write per input.
    const char *base = std::getenv("TMPDIR");
    std::vector<std::string> places;
    if (base != nullptr && base[0] != '\0') {
        places.push_back(base);
    } else {
        places = {"/dev/shm", "/tmp"};
    }
    std::string pattern;
    for (const std::string &place : places) {
        // An empty result means failure, so /tmp is tried when /dev/shm cannot be used; a set
        // TMPDIR has no fallback.
        pattern = platform::createUniqueDirectory("kdx_fuzz_", place);
        if (!pattern.empty()) {
            break;
        }
    }
    if (pattern.empty()) {
        fail("createUniqueDirectory", __FILE__, __LINE__);
    }
    g_scratch = pattern;
    std::atexit(removeScratch);
    // TVXKRN.dll is linked in, so the load by its bare name finds it.
    kdx::kernel::bind();
    FUZZ_CHECK(kdx::kernel::functions().err != nullptr);
    // For looking at one input: the driver's log lines on stderr.
    if (const char *echo = std::getenv("KDX_FUZZ_LOG"); echo != nullptr && echo[0] == '1') {
        TvxSimSetLogEcho(1);
    }
}

const std::string &binDir() {
    // The function's own address identifies the module it is linked into.
    static const std::string dir = platform::directoryOf(platform::modulePath(reinterpret_cast<const void *>(&binDir)));
    return dir;
}

const std::string &scratchDir() { return g_scratch; }

void writeFile(const std::string &path, const void *data, std::size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    // An empty input may come with a null pointer, so fwrite is skipped.
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    // Buffered bytes may reach the file only here, so a full disk can show up as late as this.
    FUZZ_CHECK(std::fclose(file) == 0);
}

InScratchDir::InScratchDir() : previous_(platform::currentDirectory()) {
    FUZZ_CHECK(platform::setCurrentDirectory(g_scratch));
}

InScratchDir::~InScratchDir() { platform::setCurrentDirectory(previous_); }

// No constructor runs: the 0xA5 fill makes a member read before it is set stand out.
HostObject::HostObject() : object_(static_cast<CTvxDrv *>(::operator new(sizeof(CTvxDrv)))) {
    std::memset(static_cast<void *>(object_), 0xA5, sizeof(CTvxDrv));
}

// Releases only the object's own memory; what its members point to stays with the caller.
HostObject::~HostObject() { ::operator delete(object_); }

void readAsColdStart(CTvxDrv &driver, std::uint32_t number) {
    // The object may still hold the garbage fill, so these members are set before the reader sees
    // them.
    driver.timeStampBuffer = nullptr;
    driver.timeStampItemCount = 0;
    driver.comOn = 1;
    driver.driverNumber = number;
    driver.started = 0;
    driver.clientId = 0;
    driver.context = kdx::createContext(driver);
    driver.context->driverNumber = static_cast<std::uint16_t>(number);
    FUZZ_CHECK(kdx::ReadInitFile(driver, kdxhost::makeRequest(KDX_COLD_START, &driver, number)));
}

void clearKernelLog() { TvxSimClearLog(); }

} // namespace kdxfuzz
