# polwyck: the processor budget's reader of the control groups' CPU quota files (both group
# hierarchies) and of the list of the process's groups, through its test interface.
suite_fuzz(polwyck_cgroup_quota
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/polwyck_cgroup_quota_fuzz.cpp
  LINK polwyck)
