# Fails when a layer includes what it may not: each layer names the folders its quoted includes
# may come from (its own among them); schema/ also takes nothing but the C++ library's own
# headers in angle brackets. Run as: cmake -DROOT=<source tree> -P layer_includes.cmake
set(contracts "(kdx|tvxkrn|tmx)\\.h")
# layer folder, then the pattern every quoted include of a file in it must match.
set(rules
  "schema" "^(schema/.*|${contracts})$")
# Angle-bracket includes allowed per layer (empty: any).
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
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
        if(NOT CMAKE_MATCH_1 MATCHES "${allowed}")
          string(APPEND offenders "  ${file}: ${line}\n")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]*)>")
        if(DEFINED ${angle_variable} AND NOT CMAKE_MATCH_1 MATCHES "${${angle_variable}}")
          string(APPEND offenders "  ${file}: ${line}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(offenders)
  message(FATAL_ERROR "Includes across the layers' rules (see the layer's CMakeLists.txt or README):\n${offenders}")
endif()
message(STATUS "every layer includes only what it may")
