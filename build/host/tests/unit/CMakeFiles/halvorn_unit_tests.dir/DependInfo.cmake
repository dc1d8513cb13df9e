
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/unit/game_directory_test.cpp" "tests/unit/CMakeFiles/halvorn_unit_tests.dir/game_directory_test.cpp.o" "gcc" "tests/unit/CMakeFiles/halvorn_unit_tests.dir/game_directory_test.cpp.o.d"
  "/work/main/tests/unit/repair_test.cpp" "tests/unit/CMakeFiles/halvorn_unit_tests.dir/repair_test.cpp.o" "gcc" "tests/unit/CMakeFiles/halvorn_unit_tests.dir/repair_test.cpp.o.d"
  "/work/main/tests/unit/windows_test.cpp" "tests/unit/CMakeFiles/halvorn_unit_tests.dir/windows_test.cpp.o" "gcc" "tests/unit/CMakeFiles/halvorn_unit_tests.dir/windows_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/host/CMakeFiles/halvorn_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
