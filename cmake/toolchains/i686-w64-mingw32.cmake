# 32-bit Windows with MinGW-w64 (Debian's mingw-w64). The -posix variant of the compilers: the
# -win32 one has no std::thread, std::mutex or std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KDX_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KDX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KDX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KDX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KDX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++, GCC and thread runtimes are linked into every binary: a DLL imports system DLLs only
# and a host needs no MinGW files beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine, in a prefix of the build tree's own (cmake/KdxWine.cmake).
