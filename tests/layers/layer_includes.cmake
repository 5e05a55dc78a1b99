# Fails when a layer includes what it may not. Each layer names the folders its quoted includes
# may come from; a quoted include without a folder is a contract of include/, a file beside the
# includer, or a form Qt generates (ui_*.h). schema/ also takes nothing but the C++ library's
# own headers in angle brackets. Run as: cmake -DROOT=<source tree> -P layer_includes.cmake
set(platform "platform/.*")
# layer folder, then the pattern every quoted include with a folder must match.
set(rules
  "schema" "^schema/"
  "driver/core" "^(driver/core/|schema/|${platform})"
  "driver/data" "^(driver/(core|data)/|schema/|${platform})"
  "driver/remote" "^(driver/(core|remote)/|schema/|${platform})"
  "driver/browser" "^(driver/(core|browser)/|driver/data/address_parser\\.h$|schema/|${platform})"
  # The configurator shares only the schema with the driver; kdxhost drives the plug-in through
  # its contract and the stand-ins, and takes the schema's facts, never the driver's code.
  "configurator" "^(configurator/|schema/|${platform})"
  "tools/kdxhost" "^(tools/kdxhost/|schema/|sim/(kernel|plc)/|${platform})")
# Angle-bracket includes allowed per layer (unset: any; OS headers have a check of their own).
set(schema_angle "^[a-z_]+$")

set(offenders "")
list(LENGTH rules rule_items)
math(EXPR last "${rule_items} - 1")
foreach(index RANGE 0 ${last} 2)
  list(GET rules ${index} layer)
  math(EXPR pattern_index "${index} + 1")
  list(GET rules ${pattern_index} allowed)
  string(REPLACE "/" "_" angle_variable "${layer}_angle")
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${layer}/*.cc" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.inc")
  foreach(file IN LISTS files)
    get_filename_component(folder "${ROOT}/${file}" DIRECTORY)
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      set(bad FALSE)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
        set(name "${CMAKE_MATCH_1}")
        if(name MATCHES "/")
          if(NOT name MATCHES "${allowed}")
            set(bad TRUE)
          endif()
        elseif(NOT EXISTS "${ROOT}/include/${name}" AND NOT EXISTS "${folder}/${name}" AND NOT name MATCHES "^ui_.*\\.h$")
          set(bad TRUE)
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]*)>")
        if(DEFINED ${angle_variable} AND NOT CMAKE_MATCH_1 MATCHES "${${angle_variable}}")
          set(bad TRUE)
        endif()
      endif()
      if(bad)
        string(APPEND offenders "  ${file}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offenders)
  message(FATAL_ERROR "Includes across the layers' rules (see the layer's CMakeLists.txt or README):\n${offenders}")
endif()
message(STATUS "every layer includes only what it may")
