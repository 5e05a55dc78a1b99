// What the fuzz targets share: a scratch directory for the files the driver reads from its
// current directory, the host kernel stand-in bound as the plug-in's load binds it, driver
// objects in host memory, and the check that reports a broken property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/core/driver_object.h"

namespace kdxfuzz {

// Reports the property that failed and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char *condition, const char *file, int line);
#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::kdxfuzz::fail(#condition, __FILE__, __LINE__))

// Call first from LLVMFuzzerInitialize. The targets enter the scratch directory while they run,
// where libFuzzer would also write a crash's input: relative -artifact_prefix and
// -exact_artifact_path values are made absolute, and a missing prefix becomes the current
// directory. Also binds the kernel stand-in (linked into every target), whose log goes to
// stderr only with KDX_FUZZ_LOG=1.
void initialize(int *argc, char ***argv);

// The target program's directory, where the stand-ins are built.
const std::string &binDir();
// A directory of this process's own (removed at exit).
const std::string &scratchDir();
void writeFile(const std::string &path, const void *data, std::size_t size);
inline void writeFile(const std::string &path, const std::string &text) { writeFile(path, text.data(), text.size()); }

// The scratch directory is the current one for the object's lifetime.
class InScratchDir {
public:
    InScratchDir();
    ~InScratchDir();
    InScratchDir(const InScratchDir &) = delete;
    InScratchDir &operator=(const InScratchDir &) = delete;

private:
    std::string previous_;
};

// A driver object as the host hands it over: memory of exactly its size (so that the address
// sanitizer sees its end), holding garbage until a command sets it.
class HostObject {
public:
    HostObject();
    ~HostObject();
    HostObject(const HostObject &) = delete;
    HostObject &operator=(const HostObject &) = delete;
    CTvxDrv &operator*() const { return *object_; }
    CTvxDrv *operator->() const { return object_; }

private:
    CTvxDrv *object_;
};

// What ColdStart does before it connects: the members it sets, a fresh context, and the
// configuration file read from the current directory. The object is left not started.
void readAsColdStart(CTvxDrv &driver, std::uint32_t number);

// Empties the kernel stand-in's log, which would otherwise grow to its limit over a run.
void clearKernelLog();

} // namespace kdxfuzz
