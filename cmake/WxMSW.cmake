# Points CMake's FindwxWidgets at the static wxMSW that tools/build-wxmsw.sh
# builds into its cache folder, for builds with the mingw-w64 toolchain files.
# Include this before find_package(wxWidgets ...). The folder is the cache
# variable ZEB_WXMSW_DIR, else the environment variable of that name, else the
# one the script reports for this machine.
if(NOT ZEB_WXMSW_DIR)
  if(DEFINED ENV{ZEB_WXMSW_DIR})
    set(_zeb_wxmsw_dir "$ENV{ZEB_WXMSW_DIR}")
  else()
    execute_process(
      COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/build-wxmsw.sh --print-dir
      OUTPUT_VARIABLE _zeb_wxmsw_dir OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _zeb_wxmsw_result)
    if(NOT _zeb_wxmsw_result EQUAL 0)
      message(FATAL_ERROR "tools/build-wxmsw.sh --print-dir failed; set ZEB_WXMSW_DIR to the wxMSW folder")
    endif()
  endif()
  set(ZEB_WXMSW_DIR "${_zeb_wxmsw_dir}" CACHE PATH "Static wxMSW built by tools/build-wxmsw.sh")
endif()

if(NOT EXISTS "${ZEB_WXMSW_DIR}/.zebrinet-wxmsw-done" OR NOT EXISTS "${ZEB_WXMSW_DIR}/bin/wx-config")
  message(FATAL_ERROR "No finished wxMSW build in ${ZEB_WXMSW_DIR}: run tools/build-wxmsw.sh first")
endif()
message(STATUS "wxMSW: ${ZEB_WXMSW_DIR}")

# The toolchain files confine header searches to the mingw-w64 root; the
# folder is a second root, or FindwxWidgets would not find wx/version.h.
list(APPEND CMAKE_FIND_ROOT_PATH "${ZEB_WXMSW_DIR}")
set(wxWidgets_CONFIG_EXECUTABLE "${ZEB_WXMSW_DIR}/bin/wx-config" CACHE FILEPATH "wx-config of the static wxMSW" FORCE)
set(wxWidgets_USE_STATIC ON)
set(wxWidgets_USE_UNICODE ON)
# wx-config's own answer is complete (the libraries in dependency order, then
# zlib and the Windows system libraries); the program links everything in
# statically, the compiler's C and C++ runtimes and winpthread included.
set(ZEB_WXMSW_LINK_OPTIONS -static -static-libgcc -static-libstdc++)
