# Whole projects against the memory and time they may take: the inputs of the whole-project limits
# (many objects, keyframes, long texts, shared pictures, packs of many records, a settings record
# that never ends) and real projects, each opened and painted in a child process of its own.
orl_bench(projectmemory SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/projectmemory/ProjectMemoryBench.cpp
          DEPS orl_objects orl_model orl_properties)
