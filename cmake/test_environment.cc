// Linked into every test program: the environment the build gives its tests (the bin directory,
// the build tree's own VektCom guard block, suite settings), applied before anything runs, so
// a test program started by hand behaves as under CTest. A variable already set is kept.
#include <string>

#include "platform/environment.h"

namespace {

struct TestEnvironment {
    TestEnvironment() {
        const std::string entries = KDX_TEST_ENVIRONMENT;
        std::size_t start = 0;
        while (start < entries.size()) {
            std::size_t end = entries.find('\n', start);
            if (end == std::string::npos) end = entries.size();
            const std::string entry = entries.substr(start, end - start);
            const std::size_t equals = entry.find('=');
            if (equals != std::string::npos && equals > 0)
                platform::setEnvironmentVariable(entry.substr(0, equals), entry.substr(equals + 1), false);
            start = end + 1;
        }
    }
};

const TestEnvironment applied;

} // namespace

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the sanitizer, so the synchronisation inside its own threads (thread pool,
// font and file-system workers) is invisible to it and reads as races between Qt's threads.
// Races in our code are still reported.
extern "C" __attribute__((visibility("default"))) const char *__tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n"
           "called_from_lib:libQt6Core.so\n"
           "called_from_lib:libQt6Gui.so\n"
           "called_from_lib:libQt6Widgets.so\n";
}
#endif

#if defined(__SANITIZE_ADDRESS__)
// Qt's own worker threads (thread pool, file-system and font workers) may still hold an
// allocation of Qt's when a test program exits, which shows as a leak now and then under load
// (152 bytes, allocated inside libQt6Core). Allocations made inside Qt are not reported; what
// our code allocates itself still is.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
    return "leak:libQt6Core.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Widgets.so\n";
}
#endif
