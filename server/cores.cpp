/*
 * Picks one core for background work and leaves the rest for answering, then pins the calling
 * thread to its side; the choice is made once and shared by both functions.
 */
#include "server/cores.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vollary::server::cores {
namespace {

struct Split {
    bool apart = false;
    cpu_set_t background;
    cpu_set_t answers;
};

const Split& split() {
    // Asked once only: a thread already pinned would see just its own narrowed mask and split that
    // again.
    static const Split s = [] {
        Split r;
        CPU_ZERO(&r.background);
        CPU_ZERO(&r.answers);
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return r;
        int last = -1;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed)) last = c;
        // With cores 0 to 3 allowed, 3 is for the background and 0 to 2 answer.
        r.answers = allowed;
        CPU_CLR(last, &r.answers);
        CPU_SET(last, &r.background);
        r.apart = true;
        return r;
    }();
    return s;
}

}  // namespace

void forBackground() {
    const Split& s = split();
    if (s.apart) sched_setaffinity(0, sizeof s.background, &s.background);
    // Only ever lowered, which needs no rights.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

void forAnswers() {
    const Split& s = split();
    if (s.apart) sched_setaffinity(0, sizeof s.answers, &s.answers);
}

}  // namespace vollary::server::cores
