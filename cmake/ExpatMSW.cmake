# The static expat for Windows that tools/build-expat-msw.sh builds into its
# cache folder, as the target EXPAT::EXPAT. The folder is the cache variable
# ZEB_EXPAT_MSW_DIR, else the environment variable of that name, else the one
# the script reports for this machine.
include(${CMAKE_CURRENT_LIST_DIR}/CachedBuild.cmake)
zeb_cached_build_dir(ZEB_EXPAT_MSW_DIR build-expat-msw.sh .zebrinet-expat-done lib/libexpat.a "Static expat for Windows")

if(NOT TARGET EXPAT::EXPAT)
  add_library(EXPAT::EXPAT STATIC IMPORTED)
  set_target_properties(EXPAT::EXPAT PROPERTIES
    IMPORTED_LOCATION "${ZEB_EXPAT_MSW_DIR}/lib/libexpat.a"
    INTERFACE_INCLUDE_DIRECTORIES "${ZEB_EXPAT_MSW_DIR}/include"
    INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
endif()
