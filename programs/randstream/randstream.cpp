// randstream [bits [seed_string]]: seeds the Blum-Blum-Shub generator with set 1 a
// thousand times, each seed the last plus a value made from the number printed
// last, and prints a hundred numbers of the given bit length in hexadecimal after
// each seeding. The whole output is a function of the command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "integer/zmath.h"
#include "randprog.h"

using namespace velk;

namespace {

constexpr int ROUNDS = 1000;
constexpr int DRAWS = 100;

// Prints z in hexadecimal on a line of its own; 0, or errno when the write failed.
int putz(ZVALUE z) {
    char *hex = convz2hex(z);
    errno = 0;
    int err = printed(puts(hex), 0);
    free(hex);
    return err;
}

} // namespace

int main(int argc, char **argv) {
    long bits;
    ZVALUE seed;
    int status = randcmd(argc, argv, &bits, &seed);
    if (status != 0)
        return status;
    libvelk_call_me_first();

    for (int round = 0; round < ROUNDS; round++) {
        RANDOM *prev = zsrandom2(seed, zconst[1]);
        if (prev == nullptr)
            math_error("previous random state is NULL");
        randomfree(prev);

        ZVALUE z = _zero_;
        for (int i = 0; i < DRAWS; i++) {
            zrelease(z);
            zrandom(bits, &z);
            if (int err = putz(z)) {
                zrelease(z);
                zrelease(seed);
                return writefailed(err);
            }
        }
        nextseed(&seed, z);
        zrelease(z);
    }
    zrelease(seed);

    if (int err = flushed(0))
        return writefailed(err);
    libvelk_call_me_last();
    return 0;
}
