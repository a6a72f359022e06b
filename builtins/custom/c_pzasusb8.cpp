// pzasusb8: the digits of a number's numerator as octets.
#include "builtins/custom/custom.h"

#include <cstdio>

namespace velk {

// One line per 32-bit digit, least significant digit first, its octets least
// significant first whatever the processor's byte order. The argument is
// required although the row allows none.
VALUE c_pzasusb8(const char *, int count, VALUE **vals) {
    if (count < 1 || vals[0]->type != V_RATIONAL)
        math_error("Non-real argument for pzasusb8");
    ZVALUE z = vals[0]->v_num->num;
    for (LEN i = 0; i < z.len; i++) {
        HALF d = z.digits[i];
        printf("%ld:\t", long(i));
        for (int k = 0; k < 4; k++)
            printf("%02x", unsigned((d >> (8 * k)) & 0xff));
        putchar('\n');
    }
    VALUE res{};
    return res;
}

} // namespace velk
