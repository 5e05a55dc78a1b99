// The single-load guard across processes: each probe process loads one copy of VektCom.Dll
// through the platform loader and holds it until told to let go.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "common/single_load_guard.h"
#include "common/vektcom.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "tests/support/bin_dir.h"

namespace fs = std::filesystem;

namespace {

// Generous: a loaded machine (or a sanitizer build) may be slow to start a process.
constexpr int kReplyWaitMs = 30000;

using kdxtest::binDir;

std::string probeProgram() { return binDir() + "/vektcom_probe"; }

// One probe process, talked to through its standard streams.
class Probe {
public:
    Probe(const std::string &library, const std::string &mapName) {
        std::string error;
        // No graphical session: the message boxes go to stderr.
        process_ = platform::ChildProcess::start(
            probeProgram(), {library},
            {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {vektcom::kMemoryMapNameVariable, mapName}},
            &error);
        if (process_ == nullptr) ADD_FAILURE() << error;
    }

    std::int32_t pid() const { return process_ != nullptr ? process_->id() : -1; }

    // The next line of the probe's stdout; empty at its end or after the wait limit.
    std::string readLine() {
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back(); // a Windows line end
                return line;
            }
            if (process_ == nullptr || !process_->readOutput(pending_, kReplyWaitMs)) return {};
        }
    }

    std::string command(const std::string &line) {
        if (process_ == nullptr || !process_->writeInput(line + "\n")) return {};
        return readLine();
    }

    // Lets the probe end by itself (its libraries unload as at any exit) and returns what it
    // wrote to stderr.
    std::string finish() {
        if (process_ == nullptr) return {};
        if (!process_->writeInput("exit\n")) ADD_FAILURE() << "probe gone early";
        process_->closeInput();
        std::string errors;
        while (process_->readErrors(errors, kReplyWaitMs)) {
        }
        EXPECT_EQ(process_->wait(), 0) << "probe's exit code";
        // A text-mode stderr (Windows) ends its lines with CR LF.
        for (std::size_t at = errors.find("\r\n"); at != std::string::npos; at = errors.find("\r\n", at))
            errors.erase(at, 1);
        return errors;
    }

    // Ends the probe without giving it any chance to clean up.
    void crash() {
        if (process_ != nullptr) process_->kill();
    }

private:
    std::unique_ptr<platform::ChildProcess> process_;
    std::string pending_;
};

// A process id that no process has any more: a probe started without its argument ends at once.
std::int32_t deadProcessId() {
    auto process = platform::ChildProcess::start(probeProgram(), {});
    if (process == nullptr) {
        ADD_FAILURE() << "cannot start " << probeProgram();
        return 0;
    }
    process->wait();
    return process->id();
}

std::string refusalText(const std::string &loaded, const std::string &loading) {
    return "VektCom\nTry to load another VektCom.Dll\nLoaded is :\n" + loaded + "\nLoading    :\n" + loading + "\n";
}

// Copies of the library in directories of their own and a block name of this test alone.
class Guard : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        mapName_ = "VektComTest-" + std::to_string(platform::currentProcessId()) + "-" + std::to_string(++counter);
        const std::string directory = platform::createUniqueDirectory("vektcom-guard-");
        ASSERT_FALSE(directory.empty());
        root_ = fs::canonical(directory);
        const fs::path original = fs::path(binDir()) / "VektCom.Dll";
        ASSERT_TRUE(fs::exists(original)) << original;
        // Copy and COPY differ only in letter case: two files with one path ignoring case,
        // or, where the file system ignores case itself, one file under two spellings.
        for (const char *dir : {"Copy", "COPY", "Other"}) {
            if (fs::exists(root_ / dir)) continue;
            fs::create_directory(root_ / dir);
            fs::copy_file(original, root_ / dir / "VektCom.Dll");
        }
    }

    void TearDown() override {
        platform::SharedMemory::unlink(mapName_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The path as the system reports the module's file name.
    std::string copy(const char *dir) const { return (root_ / dir / "VektCom.Dll").make_preferred().string(); }
    // Whether the block's name is still there: opening it must not create it.
    bool blockExists() const {
        bool created = false;
        auto memory = platform::SharedMemory::createOrOpen(mapName_, sizeof(vektcom::ComSharedBlock), created);
        if (created) platform::SharedMemory::unlink(mapName_);
        return memory != nullptr && !created;
    }

    std::string mapName_;
    fs::path root_;
};

TEST_F(Guard, SecondCopyFromAnotherDirectoryIsRefusedNamingBothPaths) {
    Probe first(copy("Copy"), mapName_);
    ASSERT_EQ(first.readLine(), "loaded");

    Probe second(copy("Other"), mapName_);
    EXPECT_EQ(second.readLine(), "refused");
    EXPECT_EQ(second.finish(), refusalText(copy("Copy"), copy("Other")));

    // The refusal leaves the first copy's guard as it was.
    Probe third(copy("Other"), mapName_);
    EXPECT_EQ(third.readLine(), "refused");
    EXPECT_EQ(first.finish(), "");
}

TEST_F(Guard, SamePathInAnotherLetterCaseIsAccepted) {
    Probe first(copy("Copy"), mapName_);
    ASSERT_EQ(first.readLine(), "loaded");
    Probe second(copy("COPY"), mapName_);
    EXPECT_EQ(second.readLine(), "loaded");
    EXPECT_EQ(second.finish(), "");
}

TEST_F(Guard, NewCopyIsAcceptedOnlyOnceEveryUserOfTheFirstHasGone) {
    Probe first(copy("Copy"), mapName_);
    ASSERT_EQ(first.readLine(), "loaded");
    Probe second(copy("COPY"), mapName_);
    ASSERT_EQ(second.readLine(), "loaded");
    EXPECT_EQ(first.finish(), "");

    // The second user still holds the block, which still names the first copy.
    Probe early(copy("Other"), mapName_);
    EXPECT_EQ(early.readLine(), "refused");
    EXPECT_EQ(early.finish(), refusalText(copy("Copy"), copy("Other")));

    EXPECT_EQ(second.finish(), "");
    EXPECT_FALSE(blockExists()) << "the last user left the name behind";

    Probe late(copy("Other"), mapName_);
    EXPECT_EQ(late.readLine(), "loaded");
    Probe old(copy("Copy"), mapName_);
    EXPECT_EQ(old.readLine(), "refused");
    EXPECT_EQ(old.finish(), refusalText(copy("Other"), copy("Copy")));
}

TEST_F(Guard, UnloadingReleasesTheBlockWhileTheProcessLivesOn) {
    Probe first(copy("Copy"), mapName_);
    ASSERT_EQ(first.readLine(), "loaded");
    ASSERT_EQ(first.command("free"), "freed");
    Probe second(copy("Other"), mapName_);
    EXPECT_EQ(second.readLine(), "loaded");
    EXPECT_EQ(first.finish(), "");
}

TEST_F(Guard, CrashedHolderDoesNotBlockANewCopy) {
    Probe first(copy("Copy"), mapName_);
    ASSERT_EQ(first.readLine(), "loaded");
    first.crash();
#if defined(_WIN32)
    EXPECT_FALSE(blockExists()); // the system closed the holder's handle, the last one
#else
    ASSERT_TRUE(blockExists()); // nothing ran to remove it
#endif

    Probe second(copy("Other"), mapName_);
    EXPECT_EQ(second.readLine(), "loaded");
    Probe third(copy("Copy"), mapName_);
    EXPECT_EQ(third.readLine(), "refused");
    EXPECT_EQ(third.finish(), refusalText(copy("Other"), copy("Copy")));
}

// A process that died holding the bookkeeping lock, with users that died too: the next loader
// takes the lock and the block over and records its own path.
TEST_F(Guard, LockAndUsersOfDeadProcessesAreTakenOver) {
#if defined(_WIN32)
    GTEST_SKIP() << "the system removes the block with its last handle: no bookkeeping to take over";
#endif
    bool created = false;
    auto memory = platform::SharedMemory::createOrOpen(mapName_, sizeof(vektcom::SharedBlock), created);
    ASSERT_NE(memory, nullptr);
    auto *block = static_cast<vektcom::SharedBlock *>(memory->data());
    std::strcpy(block->path, "/elsewhere/VektCom.Dll");
    block->lockOwner = deadProcessId();
    block->users[0] = deadProcessId();
    block->users[5] = deadProcessId();

    Probe probe(copy("Copy"), mapName_);
    ASSERT_EQ(probe.readLine(), "loaded");
    EXPECT_STREQ(block->path, copy("Copy").c_str());
    EXPECT_EQ(block->lockOwner, 0);
    int entries = 0;
    for (std::int32_t user : block->users) {
        if (user != 0) {
            ++entries;
            EXPECT_EQ(user, probe.pid());
        }
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(probe.finish(), "");
}

TEST_F(Guard, BlockThatCannotBeCreatedRefusesTheLoad) {
    Probe probe(copy("Copy"), "not/a/valid/name");
    EXPECT_EQ(probe.readLine(), "refused");
    EXPECT_EQ(probe.finish(), "VektCom\nCannot create memory file\n");
}

TEST_F(Guard, LastCallTickIsSharedBetweenProcesses) {
    Probe first(copy("Copy"), mapName_);
    ASSERT_EQ(first.readLine(), "loaded");
    Probe second(copy("Copy"), mapName_);
    ASSERT_EQ(second.readLine(), "loaded");

    // Each call measures from the call before it, whichever process made that one.
    auto tick = [](Probe &probe, std::uint32_t &elapsed, std::uint32_t &current) {
        std::istringstream reply(probe.command("tick"));
        return static_cast<bool>(reply >> elapsed >> current);
    };
    std::uint32_t elapsed = 0, previous = 0;
    ASSERT_TRUE(tick(first, elapsed, previous));
    for (Probe *probe : {&second, &first, &second}) {
        std::uint32_t current = 0;
        ASSERT_TRUE(tick(*probe, elapsed, current));
        EXPECT_EQ(elapsed, ComElapsed(previous, current));
        previous = current;
    }
}

} // namespace
