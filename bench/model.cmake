# Step markers (one small write each) and the extraction of a pack of 5,000 small records against
# `tar -x` of the same files.
orl_bench(model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model/PackBench.cpp DEPS orl_model)
# Opening projects of 1,000 to 100,000 keyframes: time and peak memory per keyframe.
orl_bench(model_open SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model/KeyframeOpenBench.cpp DEPS orl_objects orl_model orl_properties)
