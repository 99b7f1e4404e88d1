# The folder where a tools/build-*.sh script keeps what it builds once per
# machine: the cache variable `var`, else the environment variable of that
# name, else the folder the script reports (with --print-dir). Fails unless
# the folder holds the script's stamp file and the file `needed`.
function(zeb_cached_build_dir var script stamp needed what)
  if(NOT ${var})
    if(DEFINED ENV{${var}})
      set(dir "$ENV{${var}}")
    else()
      execute_process(
        COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/${script} --print-dir
        OUTPUT_VARIABLE dir OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "tools/${script} --print-dir failed; set ${var} to the ${what} folder")
      endif()
    endif()
    set(${var} "${dir}" CACHE PATH "${what} built by tools/${script}")
  endif()
  if(NOT EXISTS "${${var}}/${stamp}" OR NOT EXISTS "${${var}}/${needed}")
    message(FATAL_ERROR "No finished ${what} build in ${${var}}: run tools/${script} first")
  endif()
  message(STATUS "${what}: ${${var}}")
endfunction()

# The static library `library` (a path inside the folder of `var`) as the
# imported target `target`, with the folder's include/ and the compile
# definition `definition` for its users.
function(zeb_cached_static_library target var library definition)
  if(NOT TARGET ${target})
    add_library(${target} STATIC IMPORTED)
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION "${${var}}/${library}"
      INTERFACE_INCLUDE_DIRECTORIES "${${var}}/include"
      INTERFACE_COMPILE_DEFINITIONS ${definition})
  endif()
endfunction()
