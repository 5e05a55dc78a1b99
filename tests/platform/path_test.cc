/*
 * Joins, splits and converts path strings from tables of cases; no file is touched, so the paths
 * need not exist. Slash and backslash both count as separators in the input, while an added or
 * converted one is the platform's own.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An expected path with '|' where this platform's separator goes.
std::string separated(std::string path) {
    for (char &c : path) {
        if (c == '|') c = platform::kPathSeparator;
    }
    return path;
}

// A directory that already ends in a separator is kept as written, "/opt/vekt/" even where the
// platform uses backslashes. An empty directory adds none, as that would move the file to the
// root.
TEST(PlatformJoinPath, OneSeparatorBetween) {
    struct Case {
        const char *directory;
        const char *file;
        const char *expected;
    } cases[] = {
        {"/opt/vekt", "VektDll.Dll", "/opt/vekt|VektDll.Dll"},
        {"/opt/vekt/", "VektDll.Dll", "/opt/vekt/VektDll.Dll"},
        {"C:\\Vekt\\", "VektDll.Dll", "C:\\Vekt\\VektDll.Dll"},
        {"C:\\Vekt", "VektDll.Dll", "C:\\Vekt|VektDll.Dll"},
        {"", "VektDll.Dll", "VektDll.Dll"},
        {"/", "x", "/x"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform::joinPath(c.directory, c.file), separated(c.expected)) << c.directory;
    }
}

// A file in the root gives "/", which keeps it apart from a bare name, whose directory is empty.
TEST(PlatformDirectoryOf, DropsTheFileName) {
    struct Case {
        const char *path;
        const char *expected;
    } cases[] = {
        {"/opt/vekt/VektDll.Dll", "/opt/vekt"},
        {"C:\\Vekt\\VektDll.Dll", "C:\\Vekt"},
        {"VektDll.Dll", ""},
        {"/VektDll.Dll", "/"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform::directoryOf(c.path), c.expected) << c.path;
    }
}

// Separators are replaced one for one: the two that begin a server path stay two, and one at the
// end is kept.
TEST(PlatformNativePath, EverySeparatorBecomesThisPlatforms) {
    struct Case {
        const char *windowsName;
        const char *expected;
    } cases[] = {
        {".\\KDXLMR01.INT", ".|KDXLMR01.INT"},
        {"C:\\Plant\\cfg\\", "C:|Plant|cfg|"},
        {"mixed\\and/forward", "mixed|and|forward"},
        {"\\\\server\\share", "||server|share"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform::nativePath(c.windowsName), separated(c.expected)) << c.windowsName;
    }
}

} // namespace
