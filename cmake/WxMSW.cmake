# Points CMake's FindwxWidgets at the static wxMSW that tools/build-wxmsw.sh
# builds into its cache folder, for builds with the mingw-w64 toolchain files.
# Include this before find_package(wxWidgets ...). The folder is the cache
# variable ZEB_WXMSW_DIR, else the environment variable of that name, else the
# one the script reports for this machine.
include(${CMAKE_CURRENT_LIST_DIR}/CachedBuild.cmake)
zeb_cached_build_dir(ZEB_WXMSW_DIR build-wxmsw.sh .zebrinet-wxmsw-done bin/wx-config "Static wxMSW")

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
