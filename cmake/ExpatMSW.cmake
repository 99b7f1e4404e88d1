# The static expat for Windows that tools/build-expat-msw.sh builds into its
# cache folder, as the target EXPAT::EXPAT. The folder is the cache variable
# ZEB_EXPAT_MSW_DIR, else the environment variable of that name, else the one
# the script reports for this machine.
include(${CMAKE_CURRENT_LIST_DIR}/CachedBuild.cmake)
zeb_cached_build_dir(ZEB_EXPAT_MSW_DIR build-expat-msw.sh .zebrinet-expat-large-size-done lib/libexpat.a
  "Static expat for Windows")

zeb_cached_static_library(EXPAT::EXPAT ZEB_EXPAT_MSW_DIR lib/libexpat.a XML_STATIC)
# Built with 64-bit byte indexes and counts (a Windows long has 32 bits):
# its users must declare them so too.
set_property(TARGET EXPAT::EXPAT APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS XML_LARGE_SIZE)
