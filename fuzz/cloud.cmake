# Replies of the cloud speech service: JSON with caps, Base64 audio and the wave check.
orl_fuzz(cloud_reply SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CloudReplyFuzz.cpp DEPS orl_speech)
