# The warnings every target of the project is built with.
function(orvanta_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
    $<$<CXX_COMPILER_ID:MSVC>:/W4>)
endfunction()

# An object library of the shared library orvanta, which links them all: it sees the public
# headers and the folder dir; anything else it needs (the engine) it links itself, privately.
function(orvanta_object_library name dir)
  add_library(${name} OBJECT ${ARGN})
  target_compile_features(${name} PUBLIC cxx_std_17)
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${dir}>)
  target_compile_definitions(${name} PRIVATE ORVANTA_BUILDING)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  orvanta_warnings(${name})
endfunction()

# One component of the library: an object library for one folder (model, export, solver). A test
# or a benchmark of a component's private code links the component instead of reaching into its
# folder.
function(orvanta_component name)
  orvanta_object_library(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
endfunction()

# One room of a component folder: an object library for the sources of one subfolder, which sees
# the public headers, its own subfolder and the rooms it links (its include directory is its only
# face); a room of headers alone is an interface library. So an include from a room into one that
# it does not link, a higher one among them, does not compile.
function(orvanta_room name folder)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  if(ARGN)
    list(TRANSFORM ARGN PREPEND ${dir}/)
    orvanta_object_library(${name} ${dir} ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<BUILD_INTERFACE:${dir}>)
  endif()
endfunction()
