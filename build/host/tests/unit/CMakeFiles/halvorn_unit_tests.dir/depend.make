# Empty dependencies file for halvorn_unit_tests.
# This may be replaced when dependencies are built.
