file(REMOVE_RECURSE
  "CMakeFiles/halvorn_core.dir/app/app.cpp.o"
  "CMakeFiles/halvorn_core.dir/app/app.cpp.o.d"
  "CMakeFiles/halvorn_core.dir/app/ui.cpp.o"
  "CMakeFiles/halvorn_core.dir/app/ui.cpp.o.d"
  "CMakeFiles/halvorn_core.dir/app/windows.cpp.o"
  "CMakeFiles/halvorn_core.dir/app/windows.cpp.o.d"
  "CMakeFiles/halvorn_core.dir/gamedir/game_directory.cpp.o"
  "CMakeFiles/halvorn_core.dir/gamedir/game_directory.cpp.o.d"
  "CMakeFiles/halvorn_core.dir/repair/interception.cpp.o"
  "CMakeFiles/halvorn_core.dir/repair/interception.cpp.o.d"
  "CMakeFiles/halvorn_core.dir/repair/server_list.cpp.o"
  "CMakeFiles/halvorn_core.dir/repair/server_list.cpp.o.d"
  "libhalvorn_core.a"
  "libhalvorn_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/halvorn_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
