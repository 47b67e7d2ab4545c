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

#if defined(__SANITIZE_THREAD__)
#define ORL_TSAN_RUNTIME 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORL_TSAN_RUNTIME 1
#endif
#endif

#ifdef ORL_TSAN_RUNTIME
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

// QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory, on the parent thread's state, until it executes the program. ThreadSanitizer's clone
// takes every clone for a fork and runs its after-fork code in that child, which marks the parent
// as forked while it had threads: its reports are muted from then on and its next thread ends the
// process ("starting new threads after multi-threaded fork"). A clone that shares the memory goes
// to the C library directly, as posix_spawn's does; any other still goes through the sanitizer.
extern "C" {

__attribute__((weak)) int __interceptor_clone(int (*)(void*), void*, int, void*, ...);

__attribute__((used, visibility("default"))) int clone(int (*AFn)(void*), void* AStack, int AFlags, void* AArg, ...) {
  va_list rest;
  va_start(rest, AArg);
  void* parentTid = va_arg(rest, void*);
  void* tls = va_arg(rest, void*);
  void* childTid = va_arg(rest, void*);
  va_end(rest);
  if ((AFlags & CLONE_VM) == 0 && __interceptor_clone)
    return __interceptor_clone(AFn, AStack, AFlags, AArg, parentTid, tls, childTid);
  using TClone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const TClone libc = [] {
    void* handle = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    return handle ? reinterpret_cast<TClone>(dlsym(handle, "clone")) : nullptr;
  }();
  return libc(AFn, AStack, AFlags, AArg, parentTid, tls, childTid);
}

}  // extern "C"
#endif
