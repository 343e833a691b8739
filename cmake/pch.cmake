# One precompiled header of common Qt headers for the whole build tree.
#
# The header is compiled once, by tuvi_pch, with the project's global flags and
# no target-specific definitions; every other target reuses it. GCC rejects a
# precompiled header when a definition it was built with is missing, or when an
# extra one (QT_GUI_LIB, QT_TESTCASE_BUILDDIR, ...) is tested by a header in it,
# so tuvi_pch takes Qt's include directories without linking Qt, and QtTest,
# which tests those, stays out of it.
add_library(tuvi_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/tuvi_pch.cpp)
set_target_properties(tuvi_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
foreach(qt_module Core Gui Widgets)
  target_include_directories(tuvi_pch SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::${qt_module},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
# What Qt6::Core defines for every user besides QT_CORE_LIB.
target_compile_definitions(tuvi_pch PRIVATE $<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG>)
target_precompile_headers(tuvi_pch PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tuvi_pch.h)

# Every C++ target defined in DIR and below reuses tuvi_pch's header (a C
# target sets TUVI_NO_PCH).
function(tuvi_reuse_pch dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(no_pch ${target} TUVI_NO_PCH)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       AND NOT target STREQUAL tuvi_pch AND NOT no_pch)
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      target_precompile_headers(${target} REUSE_FROM tuvi_pch)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tuvi_reuse_pch(${subdir})
  endforeach()
endfunction()
