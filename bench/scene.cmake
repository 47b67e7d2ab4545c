# The scene view repainting a 1280 × 720 project of 20 objects with a selection, against the same
# project frame painted alone (the painting benchmark's frame) as the peer.
orl_bench(scene SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scene/SceneBench.cpp DEPS orl_editor)
