# zeb_stamp_version(<target> <version>): the version the engine and the
# programs carry, in their version blocks and in what they tell the user.
# The project's version is the one release number; the installer's upgrade
# test builds the programs once more with a higher one.
#
# Resource scripts get ZEB_VERSION_MAJOR to ZEB_VERSION_TWEAK and the shared
# version block (packaging/windows/version_block.rc); C++ sources get
# ZEB_VERSION_STRING, the version as text.
function(zeb_stamp_version target version)
  string(REPLACE "." ";" parts "${version}")
  list(APPEND parts 0 0 0 0)
  list(GET parts 0 1 2 3 numbers)
  list(GET numbers 0 major)
  list(GET numbers 1 minor)
  list(GET numbers 2 patch)
  list(GET numbers 3 tweak)
  target_compile_definitions(${target} PRIVATE
    ZEB_VERSION_MAJOR=${major} ZEB_VERSION_MINOR=${minor}
    ZEB_VERSION_PATCH=${patch} ZEB_VERSION_TWEAK=${tweak}
    $<$<COMPILE_LANGUAGE:CXX>:ZEB_VERSION_STRING="${version}">)
  target_include_directories(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${PROJECT_SOURCE_DIR}/packaging/windows>)
endfunction()
