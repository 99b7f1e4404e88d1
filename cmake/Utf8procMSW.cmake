# The static utf8proc for Windows that tools/build-utf8proc-msw.sh builds into
# its cache folder, as the target utf8proc::utf8proc. The folder is the cache
# variable ZEB_UTF8PROC_MSW_DIR, else the environment variable of that name,
# else the one the script reports for this machine.
include(${CMAKE_CURRENT_LIST_DIR}/CachedBuild.cmake)
zeb_cached_build_dir(ZEB_UTF8PROC_MSW_DIR build-utf8proc-msw.sh .zebrinet-utf8proc-done lib/libutf8proc.a
  "Static utf8proc for Windows")

zeb_cached_static_library(utf8proc::utf8proc ZEB_UTF8PROC_MSW_DIR lib/libutf8proc.a UTF8PROC_STATIC)
