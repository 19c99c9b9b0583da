# The program itself: a Win32 GUI program in the Windows build, a headless
# process natively. Both run the same shell.
if(WIN32)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(icon "${CMAKE_BINARY_DIR}/resources/skytender.ico")
  add_custom_command(OUTPUT "${icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/resources"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/make_icon.py" "${icon}"
    DEPENDS "${PROJECT_SOURCE_DIR}/tools/make_icon.py")
  set_source_files_properties(platform/win32/entry/skytender.rc PROPERTIES OBJECT_DEPENDS "${icon}")
  add_executable(skytender WIN32 platform/win32/entry/wwinmain.cpp platform/win32/entry/skytender.rc "${icon}")
  target_include_directories(skytender PRIVATE "${CMAKE_BINARY_DIR}/resources" "${PROJECT_SOURCE_DIR}/platform/win32/entry")
  target_link_options(skytender PRIVATE -municode)
else()
  add_executable(skytender platform/posix/entry/main.cpp)
endif()
target_link_libraries(skytender PRIVATE skt_shell)
