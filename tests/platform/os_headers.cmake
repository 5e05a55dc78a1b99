# Fails when a file outside platform/ includes a POSIX or Linux header, or when a test, a
# benchmark, a fuzz target or a tool calls an OS function directly (environment changes,
# processes, library loading, temporary files, clocks of its own): every OS call goes through the
# platform layer, so that the same sources build and run on Windows.
# Run as: cmake -DROOT=<source tree> -P os_headers.cmake
set(folders bench cmake common configurator driver fuzz include schema sim tests tools)
set(call_folders bench cmake fuzz tests tools)
# The platform layer's own tests reach the OS to check what the layer did.
set(allowed "^tests/platform/")
set(os_header "^[ \t]*#[ \t]*include[ \t]*<(unistd|dlfcn|pthread|fcntl|signal|poll|termios|dirent|link|elf|sched|spawn|semaphore|syslog|netdb|pwd|grp|glob|libgen|strings|execinfo|sys/[^>]*|linux/[^>]*|arpa/[^>]*|netinet/[^>]*)\\.h>")
set(os_call "(^|[^A-Za-z0-9_.>:]|::)(setenv|unsetenv|putenv|popen|pclose|fork|vfork|execl|execlp|execle|execv|execvp|execve|posix_spawnp?|waitpid|wait3|wait4|dlopen|dlsym|dlclose|dlerror|mkdtemp|mkstemp|clock_gettime|getrusage|getpid|kill|pipe2?|system)[ \t]*\\(")

set(offenders "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files RELATIVE "${ROOT}"
    "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.cpp"
    "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.inc")
  list(FIND call_folders "${folder}" calls_checked)
  foreach(file IN LISTS files)
    set(skip FALSE)
    foreach(pattern IN LISTS allowed)
      if(file MATCHES "${pattern}")
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      file(STRINGS "${ROOT}/${file}" lines REGEX "${os_header}")
      foreach(line IN LISTS lines)
        string(APPEND offenders "  ${file}: ${line}\n")
      endforeach()
      if(calls_checked GREATER -1)
        file(STRINGS "${ROOT}/${file}" lines REGEX "${os_call}")
        foreach(line IN LISTS lines)
          # Comments may name the calls.
          if(NOT line MATCHES "^[ \t]*//")
            string(APPEND offenders "  ${file}: ${line}\n")
          endif()
        endforeach()
      endif()
    endif()
  endforeach()
endforeach()

if(offenders)
  message(FATAL_ERROR "OS headers or calls outside platform/ (use or extend the platform layer):\n${offenders}")
endif()
message(STATUS "no OS header outside platform/, no OS call in the tests, benchmarks, fuzz targets and tools")
