# Fails when a file under ROOT/src, ROOT/cli or ROOT/sim includes a header of
# a layer it may not use: each layer sees only itself and the layers below
# it, as the libraries link. Run as: cmake -DROOT=<tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

# What each folder may include, besides itself.
set(below_design "")
set(below_platform "")
set(below_ui "")
set(below_hid "")
set(below_link platform)
set(below_protocol design link platform)
set(below_panel design protocol link platform)
set(below_tools ui)
# The simulator's module behind the port seam, in process: the one place the
# program meets the simulator's code.
set(below_simulated platform sim)
set(below_app design ui link protocol panel hid tools platform simulated)
set(below_qtview ui platform)
set(below_cli app design ui link protocol panel hid tools platform simulated)
# The simulator plays the module on its own: none of the program's code.
set(below_sim "")
set(layers design platform ui hid link protocol panel tools simulated app qtview)

set(faults "")
foreach(folder IN ITEMS src/design src/platform src/ui src/hid src/link src/protocol src/panel src/tools src/simulated
                        src/app src/qtview cli sim)
  get_filename_component(layer ${folder} NAME)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.inc)
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"/]*)/.*$" "\\1" top "${line}")
      if("${top}" STREQUAL "${line}" OR "${top}" STREQUAL "${layer}")
        continue()  # a header beside the file, or of its own layer
      endif()
      list(FIND layers "${top}" known)
      if(known LESS 0 AND NOT "${top}" STREQUAL "cli" AND NOT "${top}" STREQUAL "sim")
        continue()  # a system or generated header
      endif()
      list(FIND below_${layer} "${top}" allowed)
      if(allowed LESS 0)
        file(RELATIVE_PATH rel ${ROOT} ${file})
        string(REPLACE ";" ", " may "${below_${layer}}")
        list(APPEND faults "${rel}: ${line} (${layer} may use only: ${may})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "includes against the layers:\n${text}")
endif()
