// What the random sample programs share: their command line, [bits [seed_string]],
// and their report of output that could not be written; and randstream's step
// from one seed to the next, which its benchmark takes too. randonce includes it
// from here.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "integer/zmath.h"

namespace velk {

// Stores the program name, then chooses the bit count and the seed: 128 bits and
// seed 0 by default, the bit count by strtol with base 0 (so "0x10" is 16 and a
// word is 0), the seed from the second argument's octets, first octet least
// significant. 0 when the caller may go on, with *seed its own to release; else
// the exit status after the message, with nothing left to release.
inline int randcmd(int argc, char **argv, long *bits, ZVALUE *seed) {
    program = argv[0];
    if (argc > 3) {
        fprintf(stderr, "usage: %s [[bits] seed_string]\n", program);
        return 1;
    }
    *seed = argc == 3 ? convstr2z(argv[2]) : _zero_;
    *bits = argc >= 2 ? strtol(argv[1], nullptr, 0) : 128;
    if (*bits <= 0) {
        fprintf(stderr, "%s: cnt:%d must be > 0\n", program, (int)*bits);
        zrelease(*seed);
        return 2;
    }
    return 0;
}

// The first failure of a write to standard output: err when there was one
// already, else errno when rc says the write just made failed, else 0.
inline int printed(int rc, int err) {
    if (err != 0 || rc >= 0)
        return err;
    return errno != 0 ? errno : EIO;
}

// Flushes standard output: the first failure of all its writes (err when there
// was one already), else 0.
inline int flushed(int err) {
    errno = 0;
    err = printed(fflush(stdout), err);
    if (err == 0 && ferror(stdout))
        err = EIO;
    return err;
}

// Standard output failed with err (a full disk, a reader gone): say so, shut the
// library down and give the status to exit with.
inline int writefailed(int err) {
    fprintf(stderr, "%s: cannot write standard output: %s\n", program, strerror(err));
    libvelk_call_me_last();
    return 3;
}

// randstream's next seed: seed + z * (2^32 + 1), with z the round's last number.
// The old seed is released; z is left to the caller.
inline void nextseed(ZVALUE *seed, ZVALUE z) {
    ZVALUE shifted, step, next;
    zshift(z, 32, &shifted);
    zadd(shifted, z, &step);
    zadd(*seed, step, &next);
    zrelease(shifted);
    zrelease(step);
    zrelease(*seed);
    *seed = next;
}

} // namespace velk
