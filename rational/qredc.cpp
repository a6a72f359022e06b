// The Montgomery modulus cache: up to MAXREDC REDC records keyed by the modulus
// rational, least recently used evicted first; the rc builtin handlers built on
// it, its listing and emptying, and the rational congruence test.
#include "rational/qmath.h"
#include "values/config.h"

#include <cstdio>

namespace velk {

// Slots of the cache: age 0 marks an empty slot, and a slot with a positive age holds a retained
// modulus in num and the REDC record made from it.
REDCENTRY redc_cache[MAXREDC];
// Each hit or fill takes the next value of this counter, so the slot with the largest age is the
// most recently used one.
long redc_age = 0;

static REDC *stamp(REDCENTRY *e) {
    e->age = ++redc_age;
    return e->redc;
}

// The record for modulus q, owned by the cache; callers never release it.
REDC *qfindredc(NUMBER *q) {
    // A pointer match is tried over every slot before any comparison by value, so repeated calls
    // with the same NUMBER skip qcmp entirely.
    for (REDCENTRY &e : redc_cache)
        if (e.age > 0 && e.num == q)
            return stamp(&e);
    for (REDCENTRY &e : redc_cache)
        if (e.age > 0 && qcmp(e.num, q) == 0)
            return stamp(&e);
    // Only a modulus that is not already in the cache reaches this check.
    if (qisfrac(q) || qisneg(q))
        math_error("REDC modulus must be positive odd integer");
    // Empty slots have age 0, below every used one, so they are filled before anything is evicted;
    // among used slots the smallest age goes, the first one on a tie.
    REDCENTRY *victim = &redc_cache[0];
    for (REDCENTRY &e : redc_cache)
        if (e.age < victim->age)
            victim = &e;
    if (victim->age > 0) {
        victim->age = 0;
        qrelease(victim->num);
        zredcfree(victim->redc);
    }
    victim->redc = zredcalloc(q->num);
    // Retaining q keeps the pointer that the first search matches valid for as long as the slot
    // lives.
    victim->num = qretain(q);
    return stamp(victim);
}

NUMBER *qredcin(NUMBER *a, NUMBER *b) {
    if (qisfrac(a))
        math_error("Non-integer for qredcin");
    REDC *rp = qfindredc(b);
    ZVALUE r;
    zredcencode(rp, a->num, &r);
    return qfromz(r);
}

NUMBER *bi_rcout(NUMBER *a, NUMBER *b) {
    if (qisfrac(a))
        math_error("Non-integer argument for rcout");
    REDC *rp = qfindredc(b);
    // The lookup comes first, so the modulus is checked and cached even when the answer is 0;
    // modulo 1 every residue is 0.
    if (qiszero(a) || qisone(b))
        return qretain(&_qzero_);
    ZVALUE r;
    zredcdecode(rp, a->num, &r);
    return qfromz(r);
}

NUMBER *bi_rcmul(NUMBER *a, NUMBER *b, NUMBER *c) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integer argument for rcmul");
    REDC *rp = qfindredc(c);
    if (qiszero(a) || qiszero(b) || qisone(c))
        return qretain(&_qzero_);
    ZVALUE r;
    zredcmul(rp, a->num, b->num, &r);
    return qfromz(r);
}

NUMBER *bi_rcsq(NUMBER *a, NUMBER *b) {
    if (qisfrac(a))
        math_error("Non-integer argument for rcsq");
    REDC *rp = qfindredc(b);
    if (qiszero(a) || qisone(b))
        return qretain(&_qzero_);
    ZVALUE r;
    zredcsquare(rp, a->num, &r);
    return qfromz(r);
}

NUMBER *bi_rcpow(NUMBER *a, NUMBER *b, NUMBER *c) {
    if (qisfrac(a) || qisfrac(b))
        math_error("Non-integer argument for rcpow");
    if (qisneg(b))
        math_error("Negative exponent argument for rcpow");
    REDC *rp = qfindredc(c);
    ZVALUE r;
    zredcpower(rp, a->num, b->num, &r);
    return qfromz(r);
}

void showredcdata(void) {
    const CONFIG *c = curconf();
    for (long i = 0; i < MAXREDC; i++) {
        if (redc_cache[i].age <= 0)
            continue;
        printf("%-8ld%-8ld", i, redc_cache[i].age);
        // Flushing on both sides of qprintnum keeps the printf columns and the printed number in
        // order.
        fflush(stdout);
        qprintnum(redc_cache[i].num, 0, c->display);
        math_flush();
        printf("\n");
    }
}

void freeredcdata(void) {
    for (REDCENTRY &e : redc_cache) {
        if (e.age <= 0)
            continue;
        // Age 0 and null pointers leave the slot empty for qfindredc, which fills it before
        // evicting anything.
        e.age = 0;
        qrelease(e.num);
        zredcfree(e.redc);
        e.num = nullptr;
        e.redc = nullptr;
    }
}

int qcmpmod(NUMBER *a, NUMBER *b, NUMBER *c) {
    if (qisneg(c) || qiszero(c))
        math_error("Non-positive modulus");
    if (qisfrac(a) || qisfrac(b) || qisfrac(c))
        math_error("Non-integers for qcmpmod");
    // One object is always congruent to itself, so zcmpmod is not called.
    if (a == b)
        return FALSE;
    return zcmpmod(a->num, b->num, c->num);
}

} // namespace velk
