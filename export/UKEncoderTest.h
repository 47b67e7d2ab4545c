#pragma once
// The encoder availability test.

// Queues the test of the video encoders on the shared thread pool and returns at once.
void TestEncodersASync();
