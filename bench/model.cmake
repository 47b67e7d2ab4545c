# Step markers (one small write each) and the extraction of a pack of 5,000 small records against
# `tar -x` of the same files.
orl_bench(model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model/PackBench.cpp DEPS orl_model)
