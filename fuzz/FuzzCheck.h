#pragma once
// A harness's promise check: a broken one prints what broke and aborts, so
// libFuzzer keeps the input like a crash.
#include <cstdio>
#include <cstdlib>

inline void fuzzCheck(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "check failed: %s\n", message);
  std::abort();
}
