# Test programs of a Windows cross build run under Wine, in a prefix of this build tree's own
# (never the user's ~/.wine), created by the build. WINEDEBUG=-all keeps Wine's own traces out
# of the tests' output; mscoree and mshtml are disabled so that creating the prefix asks to
# install nothing.
find_program(KDX_WINE NAMES wine REQUIRED)
find_program(KDX_WINEBOOT NAMES wineboot REQUIRED)
find_program(KDX_WINESERVER NAMES wineserver REQUIRED)
set(KDX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(KDX_WINE_ENVIRONMENT WINEPREFIX=${KDX_WINE_PREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
    WINE=${KDX_WINE} WINESERVER=${KDX_WINESERVER})
set(CMAKE_CROSSCOMPILING_EMULATOR env ${KDX_WINE_ENVIRONMENT} ${CMAKE_SOURCE_DIR}/cmake/wine_run.sh)
# A build-tree path as the test programs see it: the prefix's drive Z: is the Unix root. A
# bare /path would be taken on the current drive, which a test may have changed.
set(KDX_TEST_PATH_PREFIX "Z:")

# The prefix, made once; the tests find it ready (the build precedes them). Its graphics driver
# is the null one: there is no display, and Wine's desktop would wait for one at every start.
add_custom_command(
  OUTPUT ${KDX_WINE_PREFIX}/.kdx-ready
  COMMAND env ${KDX_WINE_ENVIRONMENT} ${KDX_WINEBOOT} --init
  # Windows without a display: the tests drive dialogs by messages, as Qt's offscreen does.
  COMMAND env ${KDX_WINE_ENVIRONMENT} ${KDX_WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f
  COMMAND env ${KDX_WINE_ENVIRONMENT} ${KDX_WINESERVER} --wait
  COMMAND ${CMAKE_COMMAND} -E touch ${KDX_WINE_PREFIX}/.kdx-ready
  COMMENT "Creating the Wine prefix ${KDX_WINE_PREFIX}"
  VERBATIM)
add_custom_target(kdx_wine_prefix ALL DEPENDS ${KDX_WINE_PREFIX}/.kdx-ready)
