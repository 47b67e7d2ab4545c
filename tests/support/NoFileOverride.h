#pragma once
// Drops this thread's right to write where the file modes forbid it (held when the tests run as
// root), so that a read-only folder is read-only for the code under test. Threads started on this
// thread meanwhile inherit the drop. Nothing changes for a user without that right.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class TNoFileOverride {
public:
  TNoFileOverride() {
    FHeader = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &FHeader, FSaved) != 0) return;
    __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    FChanged = ::syscall(SYS_capset, &FHeader, reduced) == 0;
  }
  ~TNoFileOverride() {
    if (FChanged) ::syscall(SYS_capset, &FHeader, FSaved);
  }
  TNoFileOverride(const TNoFileOverride&) = delete;
  TNoFileOverride& operator=(const TNoFileOverride&) = delete;

private:
  __user_cap_header_struct FHeader{};
  __user_cap_data_struct FSaved[2]{};
  bool FChanged = false;
};
