// The sanitizers' default options for every program built with them, so that a test or fuzz target
// run by hand behaves as under the scripts: the first report ends the run, and leaks and races
// inside the system's libraries are passed over by name (the files in scripts/). Options given in
// the environment still win.

#ifndef ORL_SUPPRESSIONS_DIR
#error "ORL_SUPPRESSIONS_DIR must name the folder of the suppression files"
#endif

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:"
         "strict_init_order=1:detect_stack_use_after_return=0";
}

// A fuzz target checks for leaks after each input; what its static state holds when it ends is no
// leak of any input.
#ifdef ORL_FUZZ_TARGET
#define ORL_LEAK_CHECK_AT_EXIT "0"
#else
#define ORL_LEAK_CHECK_AT_EXIT "1"
#endif

__attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "suppressions=" ORL_SUPPRESSIONS_DIR "/lsan-suppressions.txt:print_suppressions=0:"
         "leak_check_at_exit=" ORL_LEAK_CHECK_AT_EXIT;
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}

__attribute__((used, visibility("default"))) const char* __tsan_default_options() {
  return "halt_on_error=1:second_deadlock_stack=1:suppressions=" ORL_SUPPRESSIONS_DIR "/tsan-suppressions.txt";
}

}  // extern "C"
