// Seed material: a snapshot of clocks, ids, file and resource state and a few
// octets of the random device, hashed with 64-bit FNV-1 into a rational integer.
#include "integer/zmath.h"
#include "rational/qmath.h"

#include <csetjmp>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

namespace velk {

// The fields in order, each at its natural width with no padding between them.
struct __attribute__((packed)) SeedRecord {
    struct timespec clock10;
    struct timespec realtime;
    int urandom_fd;
    int urandom_count;
    unsigned char urandom_octets[16];
    struct timeval tod1;
    int ids[6];
    struct stat paths[4];
    struct stat fds[3];
    int sid_pgid[2];
    struct rusage usage[2];
    struct timeval tod2;
    struct tms times_rec;
    int64_t now;
    int64_t size;
    jmp_buf context;
    void *self;
};

static constexpr FULL FNV64_OFFSET = 14695981039346656037ULL;
static constexpr FULL FNV64_PRIME = 1099511628211ULL;

NUMBER *entropy_seed(void) {
    SeedRecord rec;
    memset(&rec, 0, sizeof rec);  // octets no source fills hash as zeros

    // Each call fills a local and is copied in: the packed fields may be unaligned.
    struct timespec ts;
    ts = rec.clock10;
    clock_gettime((clockid_t)10, &ts);
    rec.clock10 = ts;
    ts = rec.realtime;
    clock_gettime(CLOCK_REALTIME, &ts);
    rec.realtime = ts;

    unsigned char octets[16];
    int fd = open("/dev/urandom", O_RDONLY | O_NONBLOCK);
    int count = -1;
    if (fd >= 0) {
        memset(octets, 0, sizeof octets);
        count = (int)read(fd, octets, sizeof octets);
        close(fd);
    } else {
        memset(octets, 0xff, sizeof octets);
    }
    rec.urandom_fd = fd;
    rec.urandom_count = count;
    memcpy(rec.urandom_octets, octets, sizeof octets);

    struct timeval tv;
    gettimeofday(&tv, nullptr);
    rec.tod1 = tv;
    int ids[6] = {(int)getpid(), (int)getppid(), (int)getuid(),
                  (int)geteuid(), (int)getgid(), (int)getegid()};
    memcpy(rec.ids, ids, sizeof ids);

    static const char *const paths[4] = {".", "..", "/tmp", "/"};
    struct stat st;
    for (int i = 0; i < 4; i++) {
        memset(&st, 0, sizeof st);
        stat(paths[i], &st);
        memcpy(&rec.paths[i], &st, sizeof st);
    }
    for (int i = 0; i < 3; i++) {
        memset(&st, 0, sizeof st);
        fstat(i, &st);
        memcpy(&rec.fds[i], &st, sizeof st);
    }
    int sp[2] = {(int)getsid(0), (int)getpgid(0)};
    memcpy(rec.sid_pgid, sp, sizeof sp);

    struct rusage ru;
    memset(&ru, 0, sizeof ru);
    getrusage(RUSAGE_SELF, &ru);
    memcpy(&rec.usage[0], &ru, sizeof ru);
    memset(&ru, 0, sizeof ru);
    getrusage(RUSAGE_CHILDREN, &ru);
    memcpy(&rec.usage[1], &ru, sizeof ru);

    gettimeofday(&tv, nullptr);
    rec.tod2 = tv;
    struct tms tm;
    memset(&tm, 0, sizeof tm);
    times(&tm);
    memcpy(&rec.times_rec, &tm, sizeof tm);
    rec.now = (int64_t)time(nullptr);
    rec.size = (int64_t)sizeof rec;

    jmp_buf context;
    if (setjmp(context) == 0)
        memcpy(&rec.context, &context, sizeof context);
    void *self = &rec;
    memcpy(&rec.self, &self, sizeof self);

    FULL h = FNV64_OFFSET;
    const unsigned char *p = (const unsigned char *)&rec;
    for (size_t i = 0; i < sizeof rec; i++) {
        h *= FNV64_PRIME;
        h ^= p[i];
    }

    NUMBER *q = qalloc();
    utoz(h, &q->num);
    return q;
}

} // namespace velk
