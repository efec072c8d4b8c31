// The engine's exact maths under node: the fingerprint the desktop's test holds.
#include <cstdio>

#include "tests/support/exact_math_grid.h"

int main() {
    const unsigned long long got = vollary::test::exactMathFingerprint();
    const unsigned long long want = vollary::test::kExactMathFingerprint;
    std::printf("exact maths fingerprint %016llx, the desktop's %016llx\n", got, want);
    std::printf("%d passed, %d failed\n", got == want ? 1 : 0, got == want ? 0 : 1);
    return got == want ? 0 : 1;
}
