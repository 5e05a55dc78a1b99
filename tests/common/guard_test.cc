// The single-load guard across processes: each probe process loads one copy of VektCom.Dll
// through the platform loader and holds it until told to let go.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/single_load_guard.h"
#include "common/vektcom.h"
#include "platform/shared_memory.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

// Generous: a loaded machine (or a sanitizer build) may be slow to start a process.
constexpr int kReplyWaitMs = 30000;

std::string binDirectory() {
    const char *dir = std::getenv("KDX_BIN_DIR");
    return dir != nullptr ? std::string(dir) : std::string(".");
}

// One probe process with pipes to its stdin, stdout and stderr.
class Probe {
public:
    Probe(const std::string &library, const std::string &mapName) {
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        const std::string program = binDirectory() + "/vektcom_probe";
        std::vector<std::string> environment;
        for (char **entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            // No graphical session: the message boxes go to stderr.
            if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                text.rfind(std::string(vektcom::kMemoryMapNameVariable) + "=", 0) == 0) {
                continue;
            }
            environment.push_back(text);
        }
        environment.push_back(std::string(vektcom::kMemoryMapNameVariable) + "=" + mapName);
        std::vector<char *> envp;
        for (std::string &text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string argument0 = program;
        std::string argument1 = library;
        char *argv[] = {argument0.data(), argument1.data(), nullptr};

        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            execve(program.c_str(), argv, envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        close(err[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
        errorsFromChild_ = err[0];
        if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    }

    ~Probe() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {toChild_, fromChild_, errorsFromChild_}) {
            if (fd >= 0) close(fd);
        }
    }

    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    pid_t pid() const { return pid_; }

    // The next line of the probe's stdout; empty at its end or after the wait limit.
    std::string readLine() {
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (!readSome(fromChild_, pending_)) return {};
        }
    }

    std::string command(const std::string &line) {
        const std::string text = line + "\n";
        if (write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
        return readLine();
    }

    // Lets the probe end by itself (its libraries unload as at any exit) and returns what it
    // wrote to stderr.
    std::string finish() {
        const std::string text = "exit\n";
        if (write(toChild_, text.data(), text.size()) < 0) ADD_FAILURE() << "probe gone early";
        close(toChild_);
        toChild_ = -1;
        std::string errors;
        while (readSome(errorsFromChild_, errors)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
        return errors;
    }

    // Ends the probe without giving it any chance to clean up.
    void crash() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    static bool readSome(int fd, std::string &into) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, kReplyWaitMs) <= 0) return false;
        char buffer[4096];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    int errorsFromChild_ = -1;
    std::string pending_;
};

// A process id that no process has any more.
pid_t deadProcessId() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

std::string refusalText(const std::string &loaded, const std::string &loading) {
    return "VektCom\nTry to load another VektCom.Dll\nLoaded is :\n" + loaded + "\nLoading    :\n" +
           loading + "\n";
}

// Copies of the library in directories of their own and a block name of this test alone.
class Guard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override {
        static std::atomic<int> counter{0};
        mapName_ = "VektComTest-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        char pattern[] = "/tmp/vektcom-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = fs::canonical(pattern);
        const fs::path original = fs::path(binDirectory()) / "VektCom.Dll";
        ASSERT_TRUE(fs::exists(original)) << original;
        // Copy and COPY differ only in letter case: two files with one path ignoring case.
        for (const char *dir : {"Copy", "COPY", "Other"}) {
            fs::create_directory(root_ / dir);
            fs::copy_file(original, root_ / dir / "VektCom.Dll");
        }
    }

    void TearDown() override {
        platform::SharedMemory::unlink(mapName_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::string copy(const char *dir) const { return (root_ / dir / "VektCom.Dll").string(); }
    bool blockExists() const { return fs::exists(fs::path("/dev/shm") / mapName_); }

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
    ASSERT_TRUE(blockExists()); // nothing ran to remove it

    Probe second(copy("Other"), mapName_);
    EXPECT_EQ(second.readLine(), "loaded");
    Probe third(copy("Copy"), mapName_);
    EXPECT_EQ(third.readLine(), "refused");
    EXPECT_EQ(third.finish(), refusalText(copy("Other"), copy("Copy")));
}

// A process that died holding the bookkeeping lock, with users that died too: the next loader
// takes the lock and the block over and records its own path.
TEST_F(Guard, LockAndUsersOfDeadProcessesAreTakenOver) {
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
