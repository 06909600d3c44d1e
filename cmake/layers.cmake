# The layers of lib/, lowest first, and the check that no file includes a layer above its own.
#
#   js -> evaluation -> expansion -> rrule -> {serialization, tzdb} -> common
#
# A file of lib/<layer> may include headers of its own layer and of layers of a lower rank;
# serialization and tzdb share a rank and know nothing of each other. lib/compat (platform
# shims linked into the addon) includes nothing of the project.
set(VORELANE_LAYER_RANKS "common=0;tzdb=1;serialization=1;rrule=2;expansion=3;evaluation=4;js=5;compat=0")

function(vorelane_layer_rank layer out)
  foreach(entry IN LISTS VORELANE_LAYER_RANKS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 rank)
    if(name STREQUAL layer)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Sets `out` to the upward includes found under `root`/lib, one "file: #include ..." per item.
function(vorelane_upward_includes root out)
  set(found "")
  file(GLOB_RECURSE sources RELATIVE ${root} ${root}/lib/*.h ${root}/lib/*.cpp)
  foreach(source IN LISTS sources)
    string(REGEX MATCH "^lib/([a-z_]+)/" _ "${source}")
    set(layer "${CMAKE_MATCH_1}")
    vorelane_layer_rank("${layer}" rank)
    if(rank STREQUAL "")
      list(APPEND found "${source}: lib/${layer} is not a known layer (cmake/layers.cmake)")
      continue()
    endif()
    file(STRINGS ${root}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"lib/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"lib/([a-z_]+)/" _ "${line}")
      set(included "${CMAKE_MATCH_1}")
      if(included STREQUAL layer)
        continue()
      endif()
      vorelane_layer_rank("${included}" included_rank)
      if(included_rank STREQUAL "" OR NOT included_rank LESS rank)
        string(STRIP "${line}" line)
        list(APPEND found "${source}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Run as a script (cmake -DROOT=... -P cmake/layers.cmake), it is the CTest test of the same
# rule; included from CMakeLists.txt, it stops the configure.
if(CMAKE_SCRIPT_MODE_FILE)
  vorelane_upward_includes(${ROOT} upward)
  if(upward)
    list(JOIN upward "\n  " listed)
    message(FATAL_ERROR "includes that climb the layers:\n  ${listed}")
  endif()
  message(STATUS "no include climbs the layers")
endif()
