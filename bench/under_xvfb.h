#pragma once
// For benches that open windows: without a display, the program runs itself again inside a virtual
// X server with Mesa's software renderer at a screen large enough for a 1280x720 window.
//
//   int main(int argc, char** argv) {
//       if (int rc = runAgainUnderXvfb(argc, argv, "bench_render")) return rc;  // only on failure
//       ...
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vollary::bench {

// Returns 0 when there is a display (go on); otherwise it does not return unless xvfb-run cannot be
// started, and then returns 3.
inline int runAgainUnderXvfb(int argc, char** argv, const char* name) {
    if (std::getenv("DISPLAY") || std::getenv("VOLLARY_BENCH_UNDER_XVFB")) return 0;
    setenv("VOLLARY_BENCH_UNDER_XVFB", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1600x1000x24")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::fprintf(stderr, "%s: no display and no xvfb-run\n", name);
    return 3;
}

}  // namespace vollary::bench
