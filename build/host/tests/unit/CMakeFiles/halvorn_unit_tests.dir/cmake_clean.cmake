file(REMOVE_RECURSE
  "CMakeFiles/halvorn_unit_tests.dir/game_directory_test.cpp.o"
  "CMakeFiles/halvorn_unit_tests.dir/game_directory_test.cpp.o.d"
  "CMakeFiles/halvorn_unit_tests.dir/repair_test.cpp.o"
  "CMakeFiles/halvorn_unit_tests.dir/repair_test.cpp.o.d"
  "CMakeFiles/halvorn_unit_tests.dir/windows_test.cpp.o"
  "CMakeFiles/halvorn_unit_tests.dir/windows_test.cpp.o.d"
  "halvorn_unit_tests"
  "halvorn_unit_tests.pdb"
  "halvorn_unit_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/halvorn_unit_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
