# Compiles every source of the converter launcher as a Release build does
# (scripts/run.sh builds that way for a new user) and fails on any warning:
# the optimiser's warnings show only there, not in the tests' own build.
#
#   cmake -D COMPILER="launcher|compiler" -D FLAGS="-O3|..." -D SOURCE_DIR=dir
#         -D INCLUDES="dir|..." -D OBJECT_DIR=dir -P ReleaseWarnings.cmake
#
# The objects go to OBJECT_DIR (not /dev/null, which a compiler cache does not
# keep): built again only when a source changed.
string(REPLACE "|" ";" compiler "${COMPILER}")
string(REPLACE "|" ";" flags "${FLAGS}")
string(REPLACE "|" ";" includes "${INCLUDES}")
set(include_flags "")
foreach(dir ${includes})
  if(dir)
    list(APPEND include_flags "-I${dir}")
  endif()
endforeach()
file(GLOB sources "${SOURCE_DIR}/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources in ${SOURCE_DIR}")
endif()
set(failed "")
file(MAKE_DIRECTORY ${OBJECT_DIR})
foreach(source ${sources})
  get_filename_component(name ${source} NAME_WE)
  execute_process(
    COMMAND ${compiler} ${flags} ${include_flags} -c ${source} -o ${OBJECT_DIR}/${name}.o
    RESULT_VARIABLE rc
    ERROR_VARIABLE err
    OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT "${err}${out}" STREQUAL "")
    message("${source}:\n${err}${out}")
    list(APPEND failed ${source})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "warnings or errors in a Release build of: ${failed}")
endif()
