#pragma once
// The check of a fuzz target: a property that fails stops the run as a crash, so that libFuzzer
// keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

namespace vandro::fuzz {

[[noreturn]] inline void PropertyFailed(const char* property, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, property);
    std::abort();
}

}  // namespace vandro::fuzz

#define FUZZ_CHECK(property)           \
    ((property) ? static_cast<void>(0) \
                : ::vandro::fuzz::PropertyFailed(#property, __FILE__, __LINE__))
