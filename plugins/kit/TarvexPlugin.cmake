# tarvex_add_plugin(<Name> [ICON <file.png>] [OUTPUT_DIRECTORY <dir>] SOURCES <files...>)
#   Builds a ToolBox plug-in: <dir>/<Name>.so (default: bin/ToolBox/<Name>.so) with the plug-in
#   kit compiled in, icon 101 built from the PNG file (no icon without ICON), RUNPATH
#   "$ORIGIN/.." so that it finds the libraries beside the program, and no exported symbol but
#   the three of the ToolBox contract.
#
# tarvex_plugin_icon_source(<out_var> <target> [<file.png>])
#   Writes the source that carries a target's icon 101 and gives its path in <out_var>; a
#   program that links the kit directly (a test) takes one without a file.

set(TARVEX_PLUGIN_KIT_DIR ${CMAKE_CURRENT_LIST_DIR})

function(tarvex_plugin_icon_source out_var target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_icon101.cpp)
  set(png "${ARGN}")
  if(png)
    get_filename_component(png ${png} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${png})
    file(READ ${png} hex HEX)
    string(LENGTH "${hex}" hex_len)
    math(EXPR size "${hex_len} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    set(body "namespace {\nconst unsigned char kIcon[${size}] = {\n${bytes}\n};\n}  // namespace\n\n"
             "const unsigned char* kit::PluginIcon(int* size) {\n    if (size) *size = ${size};\n    return kIcon;\n}\n\n"
             "TARVEX_TOOLBOX_EXPORT const unsigned char* ToolBoxIcon(int id, int* size) {\n"
             "    if (id != toolbox::kIconId) return nullptr;\n    return kit::PluginIcon(size);\n}\n")
  else()
    set(body "const unsigned char* kit::PluginIcon(int* size) {\n    if (size) *size = 0;\n    return nullptr;\n}\n")
  endif()
  set(text "// Generated from ${png} by tarvex_plugin_icon_source; do not edit.\n#include \"kit/toolbox_entry.h\"\n\n${body}")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT "${old}" STREQUAL "${text}")
    file(WRITE ${out} "${text}")
  endif()
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

function(tarvex_add_plugin name)
  cmake_parse_arguments(P "" "ICON;OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${TARVEX_TOOLBOX_DIR})
  endif()
  tarvex_plugin_icon_source(icon_source ${name} ${P_ICON})
  add_library(${name} MODULE ${P_SOURCES} ${icon_source})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    AUTOMOC ON
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN/..")
  # Every symbol resolved at link time, the plug-in's calls to its own functions bound to its
  # own copies whatever else the process has loaded, and nothing of the static libraries it
  # carries (kit, ops, core) exported: only the three functions of the contract. A Windows DLL
  # resolves everything at link time and binds to its own copies by nature; the ELF options
  # are for the other systems.
  if(WIN32)
    target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")
  else()
    target_link_options(${name} PRIVATE "LINKER:-z,defs" "LINKER:-Bsymbolic" "LINKER:--exclude-libs,ALL")
  endif()
  target_link_libraries(${name} PRIVATE tarvex_toolbox tarvex_plugin_kit tarvex_ui TarvexDll tarvex_core Qt6::Widgets)
  tarvex_warnings(${name})
  if(P_OUTPUT_DIRECTORY STREQUAL TARVEX_TOOLBOX_DIR)
    install(TARGETS ${name} LIBRARY DESTINATION ${TARVEX_PROGRAM_INSTALL_DIR}/ToolBox)
  endif()
endfunction()
