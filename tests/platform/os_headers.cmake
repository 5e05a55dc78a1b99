# Fails when a file outside platform/ includes a POSIX or Linux header: every OS call goes
# through the platform layer. Run as: cmake -DROOT=<source tree> -P os_headers.cmake
set(folders bench cmake common configurator driver fuzz include schema sim tests tools)
# The platform layer's own tests reach the OS to check what the layer did; the others here
# still need an OS service the layer does not offer (several processes, per-thread CPU time, a
# load that bypasses the platform loader, a child's exit status).
set(allowed
  "^tests/platform/"
  "^tests/common/guard_test\\.cc$"
  "^tests/common/timing_test\\.cc$"
  "^tests/common/exports_test\\.cc$"
  "^tests/driver/browser/browse_kdxhost_test\\.cc$")
set(os_header "^[ \t]*#[ \t]*include[ \t]*<(unistd|dlfcn|pthread|fcntl|signal|poll|termios|dirent|link|elf|sched|spawn|semaphore|syslog|netdb|pwd|grp|glob|libgen|strings|execinfo|sys/[^>]*|linux/[^>]*|arpa/[^>]*|netinet/[^>]*)\\.h>")

set(offenders "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files RELATIVE "${ROOT}"
    "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.cpp"
    "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.inc")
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
    endif()
  endforeach()
endforeach()

if(offenders)
  message(FATAL_ERROR "OS headers outside platform/ (use or extend the platform layer):\n${offenders}")
endif()
message(STATUS "no OS header outside platform/")
