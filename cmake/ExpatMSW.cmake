# The static expat for Windows that tools/build-expat-msw.sh builds into its
# cache folder, as the target EXPAT::EXPAT. The folder is the cache variable
# ZEB_EXPAT_MSW_DIR, else the environment variable of that name, else the one
# the script reports for this machine.
include(${CMAKE_CURRENT_LIST_DIR}/CachedBuild.cmake)
zeb_cached_build_dir(ZEB_EXPAT_MSW_DIR build-expat-msw.sh .zebrinet-expat-done lib/libexpat.a "Static expat for Windows")

zeb_cached_static_library(EXPAT::EXPAT ZEB_EXPAT_MSW_DIR lib/libexpat.a XML_STATIC)
