# kstv_add_module(NAME): a plug-in module NAME.arx built from the .cpp files of the
# calling folder. The units go into a static library NAME_core that tests link; the
# module adds module_entry.cpp (the host's entry point) and lands in modules/ with its
# resources from resources/NAME beside it as NAME.res.
function(kstv_add_module name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/module_entry.cpp)

  add_library(${name}_core STATIC ${sources})
  target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_core PUBLIC arxhost_lib kstv_shared PRIVATE kstv_warnings)
  set_target_properties(${name}_core PROPERTIES CXX_VISIBILITY_PRESET hidden
                                                VISIBILITY_INLINES_HIDDEN ON)

  add_library(${name} MODULE module_entry.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".arx"
                        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/modules
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${name}_core kstv_warnings)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/${name}
            ${PROJECT_BINARY_DIR}/modules/${name}.res)
endfunction()
