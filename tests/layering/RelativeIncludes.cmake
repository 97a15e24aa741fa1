# cmake -DROOT=<folder> -DLAYERS=<a|b|...> -P RelativeIncludes.cmake
#
# Each of LAYERS is a folder under ROOT holding one layer's sources. Prints
# every #include whose path, taken relative to the including file, leaves
# that file's layer ("file: path", in sorted order) and fails when there is
# one.
string(REPLACE "|" ";" layers "${LAYERS}")
set(crossings "")
foreach(layer IN LISTS layers)
  set(base "${ROOT}/${layer}")
  file(GLOB_RECURSE files "${base}/*.cpp" "${base}/*.h")
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
    get_filename_component(dir "${file}" DIRECTORY)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" path "${line}")
      get_filename_component(target "${dir}/${path}" ABSOLUTE)
      file(RELATIVE_PATH inside "${base}" "${target}")
      if(inside MATCHES "^\\.\\./" OR inside STREQUAL "..")
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        list(APPEND crossings "${shown}: ${path}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(crossings)
  list(JOIN crossings "\n" text)
  message(FATAL_ERROR "includes that leave their layer:\n${text}")
endif()
