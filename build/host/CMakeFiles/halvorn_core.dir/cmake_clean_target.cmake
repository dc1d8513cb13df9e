file(REMOVE_RECURSE
  "libhalvorn_core.a"
)
