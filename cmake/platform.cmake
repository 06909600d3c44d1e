# Compiler and platform settings: the C++20 check, the warning flags, and how the addon is
# linked on each platform (its one exported symbol, how it reaches the Node-API functions of
# the host process, and which C++ runtime it carries). Included right after project().

# A configure failure with a reason a person can act on. The reason is also written to
# <build>/vorelane-configure-error.txt: scripts/build.js shows it as its one line, because
# CMake wraps and decorates the text of message(FATAL_ERROR).
set(VORELANE_CONFIGURE_ERROR_FILE ${PROJECT_BINARY_DIR}/vorelane-configure-error.txt)
file(REMOVE ${VORELANE_CONFIGURE_ERROR_FILE})
function(vorelane_fail text)
  file(WRITE ${VORELANE_CONFIGURE_ERROR_FILE} "${text}\n")
  message(FATAL_ERROR "${text}")
endfunction()

# C++20 as this code uses it: constrained members, <span>, <bit>, designated initialisers,
# string_view::starts_with. A compiler that only knows the -std flag fails here, at configure
# time, instead of halfway through the build.
set(VORELANE_CXX20_HINT
    "install a C++20 compiler (g++ 10 or newer, clang 13 or newer, Xcode 14 or newer, or Visual Studio 2022) or point CXX at one")
if(NOT "cxx_std_20" IN_LIST CMAKE_CXX_COMPILE_FEATURES)
  vorelane_fail("the C++ compiler ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} does not support C++20: ${VORELANE_CXX20_HINT}")
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([=[
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
template <typename T> struct Box {
  Box() requires std::is_default_constructible_v<T> : value() {}
  T value;
};
struct Point { int x; int y; };
int main() {
  constexpr Point p{.x = 1, .y = 2};
  const int values[] = {p.x, p.y};
  std::span<const int> view(values);
  Box<int> box;
  return std::countr_zero(std::uint32_t{8}) + static_cast<int>(view.size()) + box.value +
         (std::string_view("DATE-TIME").starts_with("DATE") ? 0 : 1);
}
]=] VORELANE_CXX20_WORKS)
unset(CMAKE_REQUIRED_QUIET)
if(NOT VORELANE_CXX20_WORKS)
  unset(VORELANE_CXX20_WORKS CACHE)  # checked again on the next configure
  vorelane_fail("the C++ compiler ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} lacks C++20 features this code needs: ${VORELANE_CXX20_HINT}")
endif()

add_library(vorelane_warnings INTERFACE)
if(MSVC)
  target_compile_options(vorelane_warnings INTERFACE /W4 /permissive-)
else()
  target_compile_options(vorelane_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
endif()
if(MSVC)
  # Sources are UTF-8; __cplusplus tells the truth; the C runtime is linked statically, as
  # node-gyp does for addons, so the addon needs no Visual C++ redistributable.
  add_compile_options(/utf-8 /Zc:__cplusplus)
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()

# The import library of node.exe, made from the .def file of the node-api-headers package:
# on Windows the Node-API functions are imported from node.exe like those of any DLL.
function(vorelane_node_import_library out_var)
  if(NOT NODE_API_DEF OR NOT EXISTS "${NODE_API_DEF}")
    vorelane_fail("NODE_API_DEF must name node_api.def to link the addon against node.exe: install it with `npm install node-api-headers` (scripts/build.js finds it)")
  endif()
  if(MSVC)
    set(lib ${PROJECT_BINARY_DIR}/node.lib)
    # link.exe /lib is the librarian of the MSVC toolchain (lib.exe).
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_LINKER} /lib /nologo /def:${NODE_API_DEF} /out:${lib}
              /machine:${CMAKE_CXX_COMPILER_ARCHITECTURE_ID}
      DEPENDS ${NODE_API_DEF} VERBATIM)
  else()
    if(NOT CMAKE_DLLTOOL)
      get_filename_component(compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
      string(REGEX MATCH "^.*-" prefix "${CMAKE_CXX_COMPILER_TARGET}")
      find_program(CMAKE_DLLTOOL NAMES ${prefix}dlltool x86_64-w64-mingw32-dlltool dlltool
                   HINTS ${compiler_dir})
    endif()
    if(NOT CMAKE_DLLTOOL)
      vorelane_fail("dlltool was not found: it makes the import library of node.exe for MinGW (install binutils-mingw-w64, or set CMAKE_DLLTOOL)")
    endif()
    set(lib ${PROJECT_BINARY_DIR}/libnode.dll.a)
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_DLLTOOL} --input-def ${NODE_API_DEF} --output-lib ${lib}
              --dllname node.exe
      DEPENDS ${NODE_API_DEF} VERBATIM)
  endif()
  add_custom_target(vorelane_node_import_library DEPENDS ${lib})
  set(${out_var} ${lib} PARENT_SCOPE)
endfunction()

# The platform half of the addon target: its file name and place, its one exported symbol
# (napi_register_module_v1), how the Node-API functions are resolved, and the C++ runtime.
function(vorelane_configure_addon target)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME vorelane PREFIX "" SUFFIX ".node"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    # $<1:...> keeps multi-configuration generators from adding a Release/ of their own.
    LIBRARY_OUTPUT_DIRECTORY $<1:${VORELANE_ADDON_OUTPUT_DIR}>)
  if(WIN32)
    vorelane_node_import_library(node_lib)
    add_dependencies(${target} vorelane_node_import_library)
    target_link_libraries(${target} PRIVATE ${node_lib})
    if(MINGW)
      # libstdc++, libgcc and winpthread go into the DLL: it then imports only from node.exe
      # and system DLLs.
      target_link_options(${target} PRIVATE -static)
    endif()
  elseif(APPLE)
    # Node-API symbols are left for the host process to provide at load time.
    target_link_options(${target} PRIVATE -undefined dynamic_lookup
      -Wl,-exported_symbols_list,${PROJECT_SOURCE_DIR}/lib/js/exports.darwin)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
      ${PROJECT_SOURCE_DIR}/lib/js/exports.darwin)
  else()
    # ELF: the version script exports the module entry only; --gc-sections drops what
    # nothing reaches, among it the parts of a static libstdc++ that need a newer glibc.
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/lib/js/exports.map -Wl,--gc-sections)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
      ${PROJECT_SOURCE_DIR}/lib/js/exports.map)
    if(VORELANE_STATIC_RUNTIME)
      target_link_options(${target} PRIVATE -static-libstdc++)
      check_cxx_source_compiles([=[
#include <cstdio>
#if !defined(__GLIBC__)
#error not glibc
#endif
int main() { return 0; }
]=] VORELANE_GLIBC)
      if(VORELANE_GLIBC)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/lib/compat/glibc.cpp)
      endif()
    endif()
  endif()
endfunction()
