
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/app/app.cpp" "CMakeFiles/halvorn_core.dir/app/app.cpp.o" "gcc" "CMakeFiles/halvorn_core.dir/app/app.cpp.o.d"
  "/work/main/app/ui.cpp" "CMakeFiles/halvorn_core.dir/app/ui.cpp.o" "gcc" "CMakeFiles/halvorn_core.dir/app/ui.cpp.o.d"
  "/work/main/app/windows.cpp" "CMakeFiles/halvorn_core.dir/app/windows.cpp.o" "gcc" "CMakeFiles/halvorn_core.dir/app/windows.cpp.o.d"
  "/work/main/gamedir/game_directory.cpp" "CMakeFiles/halvorn_core.dir/gamedir/game_directory.cpp.o" "gcc" "CMakeFiles/halvorn_core.dir/gamedir/game_directory.cpp.o.d"
  "/work/main/repair/interception.cpp" "CMakeFiles/halvorn_core.dir/repair/interception.cpp.o" "gcc" "CMakeFiles/halvorn_core.dir/repair/interception.cpp.o.d"
  "/work/main/repair/server_list.cpp" "CMakeFiles/halvorn_core.dir/repair/server_list.cpp.o" "gcc" "CMakeFiles/halvorn_core.dir/repair/server_list.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
