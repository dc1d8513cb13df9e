# Empty dependencies file for halvorn_core.
# This may be replaced when dependencies are built.
