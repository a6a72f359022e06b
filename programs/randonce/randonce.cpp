// randonce [bits [seed_string]]: prints its seed, seeds the Blum-Blum-Shub
// generator once with set 10 and prints one number of the given bit length, both
// in hexadecimal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/host.h"
#include "integer/zmath.h"
#include "randprog.h"

using namespace velk;

int main(int argc, char **argv) {
    long bits;
    ZVALUE seed;
    int status = randcmd(argc, argv, &bits, &seed);
    if (status != 0)
        return status;

    // Before start-up: the conversion needs no configuration.
    char *seedhex = convz2hex(seed);
    errno = 0;
    int err = printed(printf("seed= 0x%s\n", seedhex), 0);
    free(seedhex);

    libvelk_call_me_first();
    RANDOM *prev = zsrandom2(seed, zconst[10]);
    if (prev == nullptr)
        math_error("previous random state is NULL");
    ZVALUE z;
    zrandom(bits, &z);
    char *hex = convz2hex(z);
    errno = 0;
    err = printed(printf("random= 0x%s\n", hex), err);

    free(hex);
    zrelease(z);
    randomfree(prev);
    zrelease(seed);
    // Returning flushes too, but could no longer report a failure.
    err = flushed(err);
    return err != 0 ? writefailed(err) : 0;
}
