// The builtin table in row order, the compile-time checks that hold it to its
// format, and the look-ups the compiler makes: by name through a hash index built
// with the table, by number, and the argument-count check of a call.
#include "builtins/builtins.h"

#include "engine/engine.h"

#include <cstdio>
#include <cstring>

namespace velk {

// ORDER BUILTIN. Rows are numbered from 0; compiled code stores the numbers.
constexpr BUILTINENTRY builtintable[] = {
    {"abs", 1, 2, 0, OP_ABS, {}, {}, "absolute value within accuracy b"},
    {"access", 1, 2, 0, 0, {}, bi_access, "determine accessibility of file a for mode b"},
    {"acos", 1, 2, 0, 0, {}, bi_acos, "arccosine of a within accuracy b"},
    {"acosh", 1, 2, 0, 0, {}, bi_acosh, "inverse hyperbolic cosine of a within accuracy b"},
    {"acot", 1, 2, 0, 0, {}, bi_acot, "arccotangent of a within accuracy b"},
    {"acoth", 1, 2, 0, 0, {}, bi_acoth, "inverse hyperbolic cotangent of a within accuracy b"},
    {"acsc", 1, 2, 0, 0, {}, bi_acsc, "arccosecant of a within accuracy b"},
    {"acsch", 1, 2, 0, 0, {}, bi_acsch, "inverse csch of a within accuracy b"},
    {"agd", 1, 2, 0, 0, {}, bi_agd, "inverse Gudermannian function"},
    {"append", 1, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_append, "append values to end of list"},
    {"appr", 1, 3, 0, 0, {}, bi_appr, "approximate a by multiple of b using rounding c"},
    {"arg", 1, 2, 0, 0, {}, bi_arg, "argument (the angle) of complex number"},
    {"argv", 0, 1, 0, 0, {}, bi_argv, "velk argc or argv string"},
    {"asec", 1, 2, 0, 0, {}, bi_asec, "arcsecant of a within accuracy b"},
    {"asech", 1, 2, 0, 0, {}, bi_asech, "inverse hyperbolic secant of a within accuracy b"},
    {"asin", 1, 2, 0, 0, {}, bi_asin, "arcsine of a within accuracy b"},
    {"asinh", 1, 2, 0, 0, {}, bi_asinh, "inverse hyperbolic sine of a within accuracy b"},
    {"assoc", 0, 0, 0, 0, {}, bi_assoc, "create new association array"},
    {"atan", 1, 2, 0, 0, {}, bi_atan, "arctangent of a within accuracy b"},
    {"atan2", 2, 3, BF_EPSILON, 0, qatan2, {}, "angle to point (b,a) within accuracy c"},
    {"atanh", 1, 2, 0, 0, {}, bi_atanh, "inverse hyperbolic tangent of a within accuracy b"},
    {"avg", 0, MAXBUILTINARGS, 0, 0, {}, bi_avg, "arithmetic mean of values"},
    {"base", 0, 1, 0, 0, bi_base, {}, "set default output base"},
    {"base2", 0, 1, 0, 0, bi_base2, {}, "set default secondary output base"},
    {"bernoulli", 1, 1, 0, 0, {}, bi_bernoulli, "Bernoulli number for index a"},
    {"bit", 2, 2, 0, OP_BIT, {}, {}, "whether bit b in value a is set"},
    {"blk", 0, 3, 0, 0, {}, bi_blk, "block with or without name, octet number, chunksize"},
    {"blkcpy", 2, 5, 0, 0, {}, bi_blkcpy, "copy value to/from a block: blkcpy(d,s,len,di,si)"},
    {"blkfree", 1, 1, 0, 0, {}, bi_blkfree, "free all storage from a named block"},
    {"blocks", 0, 1, 0, 0, {}, bi_blocks, "named block with specified index, or null value"},
    {"bround", 1, 3, 0, 0, {}, bi_bround, "round value a to b number of binary places"},
    {"btrunc", 1, 2, 0, 0, bi_btrunc, {}, "truncate a to b number of binary places"},
    {"velk_tty", 0, 0, 0, 0, {}, bi_velk_tty, "set tty for interactivity"},
    {"velklevel", 0, 0, 0, 0, {}, bi_velklevel, "current calculation level"},
    {"velkpath", 0, 0, 0, 0, {}, bi_velkpath, "current VELKPATH search path value"},
    {"catalan", 1, 1, 0, 0, {}, bi_catalan, "catalan number for index a"},
    {"ceil", 1, 1, 0, 0, {}, bi_ceil, "smallest integer greater than or equal to number"},
    {"cfappr", 1, 3, 0, 0, bi_cfappr, {},
     "approximate a within accuracy b using\n\t\t\tcontinued fractions"},
    {"cfsim", 1, 2, 0, 0, bi_cfsim, {}, "simplify number using continued fractions"},
    {"char", 1, 1, 0, 0, {}, bi_char, "character corresponding to integer value"},
    {"cmdbuf", 0, 0, 0, 0, {}, bi_cmdbuf, "command buffer"},
    {"cmp", 2, 2, 0, OP_CMP, {}, {}, "compare values returning -1, 0, or 1"},
    {"comb", 2, 2, 0, 0, {}, bi_comb, "combinatorial number a!/b!(a-b)!"},
    {"config", 1, 2, 0, OP_SETCONFIG, {}, {}, "set or read configuration value"},
    {"conj", 1, 1, 0, OP_CONJUGATE, {}, {}, "complex conjugate of value"},
    {"copy", 2, 5, 0, 0, {}, bi_copy, "copy value to/from a block: copy(s,d,len,si,di)"},
    {"cos", 1, 2, 0, 0, {}, bi_cos, "cosine of value a within accuracy b"},
    {"cosh", 1, 2, 0, 0, {}, bi_cosh, "hyperbolic cosine of a within accuracy b"},
    {"cot", 1, 2, 0, 0, {}, bi_cot, "cotangent of a within accuracy b"},
    {"coth", 1, 2, 0, 0, {}, bi_coth, "hyperbolic cotangent of a within accuracy b"},
    {"count", 2, 2, 0, 0, {}, bi_count, "count listr/matrix elements satisfying some condition"},
    {"cp", 2, 2, 0, 0, {}, bi_cp, "cross product of two vectors"},
    {"csc", 1, 2, 0, 0, {}, bi_csc, "cosecant of a within accuracy b"},
    {"csch", 1, 2, 0, 0, {}, bi_csch, "hyperbolic cosecant of a within accuracy b"},
    {"ctime", 0, 0, 0, 0, {}, bi_ctime, "date and time as string"},
    {"custom", 0, MAXBUILTINARGS, 0, 0, {}, bi_custom, "custom builtin function interface"},
    {"delete", 2, 2, BF_ADDRESS, 0, {}, bi_delete, "delete element from list a at position b"},
    {"den", 1, 1, 0, OP_DENOMINATOR, qden, {}, "denominator of fraction"},
    {"det", 1, 1, 0, 0, {}, bi_det, "determinant of matrix"},
    {"digit", 2, 3, 0, 0, {}, bi_digit, "digit at specified decimal place of number"},
    {"digits", 1, 2, 0, 0, {}, bi_digits, "number of digits in base b representation of a"},
    {"display", 0, 1, 0, 0, {}, bi_display, "number of decimal digits for displaying numbers"},
    {"dp", 2, 2, 0, 0, {}, bi_dp, "dot product of two vectors"},
    {"epsilon", 0, 1, 0, OP_SETEPSILON, {}, {}, "set or read allowed error for real calculations"},
    {"errcount", 0, 1, 0, 0, {}, bi_errcount, "set or read error count"},
    {"errmax", 0, 1, 0, 0, {}, bi_errmax, "set or read maximum for error count"},
    {"errno", 0, 1, 0, 0, {}, bi_errno, "set or read velk_errno"},
    {"error", 0, 1, 0, 0, {}, bi_error, "generate error value"},
    {"estr", 1, 1, 0, 0, {}, bi_estr, "exact text string representation of value"},
    {"euler", 1, 1, 0, 0, {}, bi_euler, "Euler number"},
    {"eval", 1, 1, 0, 0, {}, bi_eval, "evaluate expression from string to value"},
    {"exp", 1, 2, 0, 0, {}, bi_exp, "exponential of value a within accuracy b"},
    {"factor", 1, 3, 0, 0, bi_factor, {}, "lowest prime factor < b of a, return c if error"},
    {"fcnt", 2, 2, 0, 0, bi_fcnt, {}, "count of times one number divides another"},
    {"fib", 1, 1, 0, 0, bi_fib, {}, "Fibonacci number F(n)"},
    {"forall", 2, 2, 0, 0, {}, bi_forall, "do function for all elements of list or matrix"},
    {"frem", 2, 2, 0, 0, bi_frem, {}, "number with all occurrences of factor removed"},
    {"fact", 1, 1, 0, 0, {}, bi_fact, "factorial"},
    {"fclose", 0, MAXBUILTINARGS, 0, 0, {}, bi_fclose, "close file"},
    {"feof", 1, 1, 0, 0, {}, bi_feof, "whether EOF reached for file"},
    {"ferror", 1, 1, 0, 0, {}, bi_ferror, "whether error occurred for file"},
    {"fflush", 0, MAXBUILTINARGS, 0, 0, {}, bi_fflush, "flush output to file(s)"},
    {"fgetc", 1, 1, 0, 0, {}, bi_fgetc, "read next char from file"},
    {"fgetfield", 1, 1, 0, 0, {}, bi_fgetfield, "read next white-space delimited field from file"},
    {"fgetfile", 1, 1, 0, 0, {}, bi_fgetfile, "read to end of file"},
    {"fgetline", 1, 1, 0, 0, {}, bi_fgetline, "read next line from file, newline removed"},
    {"fgets", 1, 1, 0, 0, {}, bi_fgets, "read next line from file, newline is kept"},
    {"fgetstr", 1, 1, 0, 0, {}, bi_fgetstr,
     "read next null-terminated string from file, null\n\t\t\tcharacter is kept"},
    {"files", 0, 1, 0, 0, {}, bi_files, "return opened file or max number of opened files"},
    {"floor", 1, 1, 0, 0, {}, bi_floor, "greatest integer less than or equal to number"},
    {"fopen", 2, 2, 0, 0, {}, bi_fopen, "open file name a in mode b"},
    {"fpathopen", 2, 3, 0, 0, {}, bi_fpathopen,
     "open file name a in mode b, search for a along\n\t\t\tVELKPATH or path c"},
    {"fprintf", 2, MAXBUILTINARGS, 0, 0, {}, bi_fprintf, "print formatted output to opened file"},
    {"fputc", 2, 2, 0, 0, {}, bi_fputc, "write a character to a file"},
    {"fputs", 2, MAXBUILTINARGS, 0, 0, {}, bi_fputs, "write one or more strings to a file"},
    {"fputstr", 2, MAXBUILTINARGS, 0, 0, {}, bi_fputstr,
     "write one or more null-terminated strings to a file"},
    {"free", 0, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_free, "free listed or all global variables"},
    {"freebernoulli", 0, 0, 0, 0, {}, bi_freebernoulli, "free stored Bernoulli numbers"},
    {"freeeuler", 0, 0, 0, 0, {}, bi_freeeuler, "free stored Euler numbers"},
    {"freeglobals", 0, 0, 0, 0, {}, bi_freeglobals, "free all global and visible static variables"},
    {"freeredc", 0, 0, 0, 0, {}, bi_freeredc, "free redc data cache"},
    {"freestatics", 0, 0, 0, 0, {}, bi_freestatics, "free all unscoped static variables"},
    {"freopen", 2, 3, 0, 0, {}, bi_freopen, "reopen a file stream to a named file"},
    {"fscan", 2, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_fscan,
     "scan a file for assignments to one or\n\t\t\tmore variables"},
    {"fscanf", 2, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_fscanf,
     "formatted scan of a file for assignment to one\n\t\t\tor more variables"},
    {"fseek", 2, 3, 0, 0, {}, bi_fseek, "seek to position b (offset from c) in file a"},
    {"fsize", 1, 1, 0, 0, {}, bi_fsize, "return the size of the file"},
    {"ftell", 1, 1, 0, 0, {}, bi_ftell, "return the file position"},
    {"frac", 1, 1, 0, OP_FRAC, qfrac, {}, "fractional part of value"},
    {"gcd", 1, MAXBUILTINARGS, 0, 0, bi_gcd, {}, "greatest common divisor"},
    {"gcdrem", 2, 2, 0, 0, bi_gcdrem, {}, "a divided repeatedly by gcd with b"},
    {"gd", 1, 2, 0, 0, {}, bi_gd, "Gudermannian function"},
    {"getenv", 1, 1, 0, 0, {}, bi_getenv, "value of environment variable (or NULL)"},
    {"hash", 1, MAXBUILTINARGS, 0, 0, {}, bi_hash,
     "return non-negative hash value for one or\n\t\t\tmore values"},
    {"head", 2, 2, 0, 0, {}, bi_head, "return list of specified number at head of a list"},
    {"highbit", 1, 1, 0, OP_HIGHBIT, {}, {}, "high bit number in base 2 representation"},
    {"hmean", 0, MAXBUILTINARGS, 0, 0, {}, bi_hmean, "harmonic mean of values"},
    {"hnrmod", 4, 4, 0, 0, bi_hnrmod, {}, "v mod h*2^n+r, h>0, n>0, r = -1, 0 or 1"},
    {"hypot", 2, 3, BF_EPSILON, 0, qhypot, {}, "hypotenuse of right triangle within accuracy c"},
    {"ilog", 2, 2, 0, 0, {}, bi_ilog, "integral log of a to integral base b"},
    {"ilog10", 1, 1, 0, 0, {}, bi_ilog10, "integral log of a number base 10"},
    {"ilog2", 1, 1, 0, 0, {}, bi_ilog2, "integral log of a number base 2"},
    {"im", 1, 1, 0, OP_IM, {}, {}, "imaginary part of complex number"},
    {"indices", 2, 2, 0, 0, {}, bi_indices, "indices of a specified assoc or mat value"},
    {"inputlevel", 0, 0, 0, 0, {}, bi_inputlevel, "current input depth"},
    {"insert", 2, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_insert,
     "insert values c ... into list a at position b"},
    {"int", 1, 1, 0, OP_INT, qint, {}, "integer part of value"},
    {"inverse", 1, 1, 0, OP_INVERT, {}, {}, "multiplicative inverse of value"},
    {"iroot", 2, 2, 0, 0, bi_iroot, {}, "integer b'th root of a"},
    {"isassoc", 1, 1, 0, OP_ISASSOC, {}, {}, "whether a value is an association"},
    {"isatty", 1, 1, 0, 0, {}, bi_isatty, "whether a file is a tty"},
    {"isblk", 1, 1, 0, OP_ISBLK, {}, {}, "whether a value is a block"},
    {"isconfig", 1, 1, 0, OP_ISCONFIG, {}, {}, "whether a value is a config state"},
    {"isdefined", 1, 1, 0, OP_ISDEFINED, {}, {}, "whether a string names a function"},
    {"iserror", 1, 1, 0, 0, {}, bi_iserror, "where a value is an error"},
    {"iseven", 1, 1, 0, OP_ISEVEN, {}, {}, "whether a value is an even integer"},
    {"isfile", 1, 1, 0, OP_ISFILE, {}, {}, "whether a value is a file"},
    {"ishash", 1, 1, 0, OP_ISHASH, {}, {}, "whether a value is a hash state"},
    {"isident", 1, 1, 0, 0, {}, bi_isident, "returns 1 if identity matrix"},
    {"isint", 1, 1, 0, OP_ISINT, {}, {}, "whether a value is an integer"},
    {"islist", 1, 1, 0, OP_ISLIST, {}, {}, "whether a value is a list"},
    {"ismat", 1, 1, 0, OP_ISMAT, {}, {}, "whether a value is a matrix"},
    {"ismult", 2, 2, 0, 0, bi_ismult, {}, "whether a is a multiple of b"},
    {"isnull", 1, 1, 0, OP_ISNULL, {}, {}, "whether a value is the null value"},
    {"isnum", 1, 1, 0, OP_ISNUM, {}, {}, "whether a value is a number"},
    {"isobj", 1, 1, 0, OP_ISOBJ, {}, {}, "whether a value is an object"},
    {"isobjtype", 1, 1, 0, OP_ISOBJTYPE, {}, {}, "whether a string names an object type"},
    {"isodd", 1, 1, 0, OP_ISODD, {}, {}, "whether a value is an odd integer"},
    {"isoctet", 1, 1, 0, OP_ISOCTET, {}, {}, "whether a value is an octet"},
    {"isprime", 1, 2, 0, 0, bi_isprime, {}, "whether a is a small prime, return b if error"},
    {"isptr", 1, 1, 0, OP_ISPTR, {}, {}, "whether a value is a pointer"},
    {"isqrt", 1, 1, 0, 0, bi_isqrt, {}, "integer part of square root"},
    {"isrand", 1, 1, 0, OP_ISRAND, {}, {}, "whether a value is a additive 55 state"},
    {"israndom", 1, 1, 0, OP_ISRANDOM, {}, {}, "whether a value is a Blum state"},
    {"isreal", 1, 1, 0, OP_ISREAL, {}, {}, "whether a value is a real number"},
    {"isrel", 2, 2, 0, 0, bi_isrel, {}, "whether two numbers are relatively prime"},
    {"isstr", 1, 1, 0, OP_ISSTR, {}, {}, "whether a value is a string"},
    {"issimple", 1, 1, 0, OP_ISSIMPLE, {}, {}, "whether value is a simple type"},
    {"issq", 1, 1, 0, 0, bi_issq, {}, "whether or not number is a square"},
    {"istype", 2, 2, 0, OP_ISTYPE, {}, {}, "whether the type of a is same as the type of b"},
    {"jacobi", 2, 2, 0, 0, bi_jacobi, {},
     "-1 => a is not quadratic residue mod b"
     "\n\t\t\t1 => b is composite, or a is quad residue of b"},
    {"join", 1, MAXBUILTINARGS, 0, 0, {}, bi_join, "join one or more lists into one list"},
    {"lcm", 1, MAXBUILTINARGS, 0, 0, bi_lcm, {}, "least common multiple"},
    {"lcmfact", 1, 1, 0, 0, bi_lcmfact, {}, "lcm of all integers up till number"},
    {"lfactor", 2, 2, 0, 0, bi_lfactor, {}, "lowest prime factor of a in first b primes"},
    {"links", 1, 1, 0, OP_LINKS, {}, {}, "links to number or string value"},
    {"list", 0, MAXBUILTINARGS, 0, 0, {}, bi_list, "create list of specified values"},
    {"ln", 1, 2, 0, 0, {}, bi_ln, "natural logarithm of value a within accuracy b"},
    {"log", 1, 2, 0, 0, {}, bi_log, "base 10 logarithm of value a within accuracy b"},
    {"lowbit", 1, 1, 0, OP_LOWBIT, {}, {}, "low bit number in base 2 representation"},
    {"ltol", 1, 2, BF_EPSILON, 0, bi_ltol, {}, "leg-to-leg of unit right triangle (sqrt(1 - a^2))"},
    {"makelist", 1, 1, 0, 0, {}, bi_makelist, "create a list with a null elements"},
    {"matdim", 1, 1, 0, 0, {}, bi_matdim, "number of dimensions of matrix"},
    {"matfill", 2, 3, BF_ADDRESS, 0, {}, bi_matfill,
     "fill matrix with value b (value c on diagonal)"},
    {"matmax", 2, 2, 0, 0, {}, bi_matmax, "maximum index of matrix a dim b"},
    {"matmin", 2, 2, 0, 0, {}, bi_matmin, "minimum index of matrix a dim b"},
    {"matsum", 1, 1, 0, 0, {}, bi_matsum, "sum the numeric values in a matrix"},
    {"mattrace", 1, 1, 0, 0, {}, bi_mattrace, "return the trace of a square matrix"},
    {"mattrans", 1, 1, 0, 0, {}, bi_mattrans, "transpose of matrix"},
    {"max", 0, MAXBUILTINARGS, 0, 0, {}, bi_max, "maximum value"},
    {"memsize", 1, 1, 0, 0, {}, bi_memsize,
     "number of octets used by the value, including overhead"},
    {"meq", 3, 3, 0, 0, bi_meq, {}, "whether a and b are equal modulo c"},
    {"min", 0, MAXBUILTINARGS, 0, 0, {}, bi_min, "minimum value"},
    {"minv", 2, 2, 0, 0, bi_minv, {}, "inverse of a modulo b"},
    {"mmin", 2, 2, 0, 0, {}, bi_mmin, "a mod b value with smallest abs value"},
    {"mne", 3, 3, 0, 0, bi_mne, {}, "whether a and b are not equal modulo c"},
    {"mod", 2, 3, 0, 0, {}, bi_mod, "residue of a modulo b, rounding type c"},
    {"modify", 2, 2, BF_ADDRESS, 0, {}, bi_modify, "modify elements of a list or matrix"},
    {"name", 1, 1, 0, 0, {}, bi_name, "name assigned to block or file"},
    {"near", 2, 3, 0, 0, bi_near, {}, "sign of (abs(a-b) - c)"},
    {"newerror", 0, 1, 0, 0, {}, bi_newerror, "create new error type with message a"},
    {"nextcand", 1, 5, 0, 0, bi_nextcand, {}, "smallest value == d mod e > a, ptest(a,b,c) true"},
    {"nextprime", 1, 2, 0, 0, bi_nextprime, {}, "return next small prime, return b if err"},
    {"norm", 1, 1, 0, OP_NORM, {}, {}, "norm of a value (square of absolute value)"},
    {"null", 0, MAXBUILTINARGS, 0, 0, {}, bi_null, "null value"},
    {"num", 1, 1, 0, OP_NUMERATOR, qnum, {}, "numerator of fraction"},
    {"ord", 1, 1, 0, 0, {}, bi_ord, "integer corresponding to character value"},
    {"isupper", 1, 1, 0, 0, {}, bi_isupper, "whether character is upper case"},
    {"islower", 1, 1, 0, 0, {}, bi_islower, "whether character is lower case"},
    {"isalnum", 1, 1, 0, 0, {}, bi_isalnum, "whether character is alpha-numeric"},
    {"isalpha", 1, 1, 0, 0, {}, bi_isalpha, "whether character is alphabetic"},
    {"iscntrl", 1, 1, 0, 0, {}, bi_iscntrl, "whether character is a control character"},
    {"isdigit", 1, 1, 0, 0, {}, bi_isdigit, "whether character is a digit"},
    {"isgraph", 1, 1, 0, 0, {}, bi_isgraph, "whether character is a graphical character"},
    {"isprint", 1, 1, 0, 0, {}, bi_isprint, "whether character is printable"},
    {"ispunct", 1, 1, 0, 0, {}, bi_ispunct, "whether character is a punctuation"},
    {"isspace", 1, 1, 0, 0, {}, bi_isspace, "whether character is a space character"},
    {"isxdigit", 1, 1, 0, 0, {}, bi_isxdigit, "whether character is a hexadecimal digit"},
    {"param", 1, 1, 0, OP_ARGVALUE, {}, {},
     "value of parameter n (or parameter count if n\n\t\t\tis zero)"},
    {"perm", 2, 2, 0, 0, bi_perm, {}, "permutation number a!/(a-b)!"},
    {"prevcand", 1, 5, 0, 0, bi_prevcand, {}, "largest value == d mod e < a, ptest(a,b,c) true"},
    {"prevprime", 1, 2, 0, 0, bi_prevprime, {}, "return previous small prime, return b if err"},
    {"pfact", 1, 1, 0, 0, bi_pfact, {}, "product of primes up till number"},
    {"pi", 0, 1, BF_EPSILON, 0, qpi, {}, "value of pi accurate to within epsilon"},
    {"pix", 1, 2, 0, 0, bi_pix, {}, "number of primes <= a < 2^32, return b if error"},
    {"places", 1, 2, 0, 0, {}, bi_places, "places after \"decimal\" point (-1 if infinite)"},
    {"pmod", 3, 3, 0, 0, bi_pmod, {}, "mod of a power (a ^ b (mod c))"},
    {"polar", 2, 3, 0, 0, {}, bi_polar, "complex value of polar coordinate (a * exp(b*1i))"},
    {"poly", 1, MAXBUILTINARGS, 0, 0, {}, bi_poly,
     "evaluates a polynomial given its coefficients\n\t\t\tor coefficient-list"},
    {"pop", 1, 1, BF_ADDRESS, 0, {}, bi_pop, "pop value from front of list"},
    {"popcnt", 1, 2, 0, 0, bi_popcnt, {}, "number of bits in a that match b (or 1)"},
    {"power", 2, 3, 0, 0, {}, bi_power, "value a raised to the power b within accuracy c"},
    {"protect", 1, 3, BF_ADDRESS, 0, {}, bi_protect, "read or set protection level for variable"},
    {"ptest", 1, 3, 0, 0, bi_ptest, {}, "probabilistic primality test"},
    {"printf", 1, MAXBUILTINARGS, 0, 0, {}, bi_printf, "print formatted output to stdout"},
    {"prompt", 1, 1, 0, 0, {}, bi_prompt, "prompt for input line using value a"},
    {"push", 1, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_push, "push values onto front of list"},
    {"putenv", 1, 2, 0, 0, {}, bi_putenv, "define an environment variable"},
    {"quo", 2, 3, 0, 0, {}, bi_quo, "integer quotient of a by b, rounding type c"},
    {"quomod", 4, 5, BF_ADDRESS, 0, {}, bi_quomod,
     "set c and d to quotient and remainder of a\n\t\t\tdivided by b"},
    {"rand", 0, 2, 0, 0, bi_rand, {}, "additive 55 random number [0,2^64), [0,a), or [a,b)"},
    {"randbit", 0, 1, 0, 0, bi_randbit, {}, "additive 55 random number [0,2^a)"},
    {"random", 0, 2, 0, 0, bi_random, {}, "Blum-Blum-Shub random number [0,2^64), [0,a), or [a,b)"},
    {"randombit", 0, 1, 0, 0, bi_randombit, {}, "Blum-Blum-Sub random number [0,2^a)"},
    {"randperm", 1, 1, 0, 0, {}, bi_randperm, "random permutation of a list or matrix"},
    {"rcin", 2, 2, 0, 0, qredcin, {}, "convert normal number a to REDC number mod b"},
    {"rcmul", 3, 3, 0, 0, bi_rcmul, {}, "multiply REDC numbers a and b mod c"},
    {"rcout", 2, 2, 0, 0, bi_rcout, {}, "convert REDC number a mod b to normal number"},
    {"rcpow", 3, 3, 0, 0, bi_rcpow, {}, "raise REDC number a to power b mod c"},
    {"rcsq", 2, 2, 0, 0, bi_rcsq, {}, "square REDC number a mod b"},
    {"re", 1, 1, 0, OP_RE, {}, {}, "real part of complex number"},
    {"remove", 1, 1, BF_ADDRESS, 0, {}, bi_remove, "remove value from end of list"},
    {"reverse", 1, 1, 0, 0, {}, bi_reverse, "reverse a copy of a matrix or list"},
    {"rewind", 0, MAXBUILTINARGS, 0, 0, {}, bi_rewind, "rewind file(s)"},
    {"rm", 1, MAXBUILTINARGS, 0, 0, {}, bi_rm, "remove file(s), -f turns off no-such-file errors"},
    {"root", 2, 3, 0, 0, {}, bi_root, "value a taken to the b'th root within accuracy c"},
    {"round", 1, 3, 0, 0, {}, bi_round, "round value a to b number of decimal places"},
    {"rsearch", 2, 4, 0, 0, {}, bi_rsearch,
     "reverse search matrix or list for value b\n\t\t\tstarting at index c"},
    {"runtime", 0, 0, 0, 0, bi_runtime, {}, "user and kernel mode CPU time in seconds"},
    {"saveval", 1, 1, 0, OP_SAVEVAL, {}, {}, "set flag for saving values"},
    {"scale", 2, 2, 0, OP_SCALE, {}, {}, "scale value up or down by a power of two"},
    {"scan", 1, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_scan,
     "scan standard input for assignment to one\n\t\t\tor more variables"},
    {"scanf", 2, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_scanf,
     "formatted scan of standard input for assignment\n\t\t\tto variables"},
    {"search", 2, 4, 0, 0, {}, bi_search,
     "search matrix or list for value b starting\n\t\t\tat index c"},
    {"sec", 1, 2, 0, 0, {}, bi_sec, "sec of a within accuracy b"},
    {"sech", 1, 2, 0, 0, {}, bi_sech, "hyperbolic secant of a within accuracy b"},
    {"seed", 0, 0, 0, 0, bi_seed, {}, "return a 64 bit seed for a pseudo-random generator"},
    {"segment", 2, 3, 0, 0, {}, bi_segment, "specified segment of specified list"},
    {"select", 2, 2, 0, 0, {}, bi_select, "form sublist of selected elements from list"},
    {"setbit", 2, 3, 0, 0, {}, bi_setbit, "set specified bit in string"},
    {"sgn", 1, 1, 0, OP_SGN, qsign, {}, "sign of value (-1, 0, 1)"},
    {"sha1", 0, MAXBUILTINARGS, 0, 0, {}, bi_sha1, "Secure Hash Algorithm (SHS-1 FIPS Pub 180-1)"},
    {"sin", 1, 2, 0, 0, {}, bi_sin, "sine of value a within accuracy b"},
    {"sinh", 1, 2, 0, 0, {}, bi_sinh, "hyperbolic sine of a within accuracy b"},
    {"size", 1, 1, 0, 0, {}, bi_size, "total number of elements in value"},
    {"sizeof", 1, 1, 0, 0, {}, bi_sizeof, "number of octets used to hold the value"},
    {"sleep", 0, 1, 0, 0, {}, bi_sleep, "suspend operation for a seconds"},
    {"sort", 1, 1, 0, 0, {}, bi_sort, "sort a copy of a matrix or list"},
    {"sqrt", 1, 3, 0, 0, {}, bi_sqrt, "square root of value a within accuracy b"},
    {"srand", 0, 1, 0, 0, {}, bi_srand, "seed the rand() function"},
    {"srandom", 0, 4, 0, 0, {}, bi_srandom, "seed the random() function"},
    {"ssq", 1, MAXBUILTINARGS, 0, 0, {}, bi_ssq, "sum of squares of values"},
    {"stoponerror", 0, 1, 0, 0, {}, bi_stoponerror, "assign value to stoponerror flag"},
    {"str", 1, 1, 0, 0, {}, bi_str, "simple value converted to string"},
    {"strtoupper", 1, 1, 0, 0, {}, bi_strtoupper, "Make string upper case"},
    {"strtolower", 1, 1, 0, 0, {}, bi_strtolower, "Make string lower case"},
    {"strcat", 1, MAXBUILTINARGS, 0, 0, {}, bi_strcat, "concatenate strings together"},
    {"strcmp", 2, 2, 0, 0, {}, bi_strcmp, "compare two strings"},
    {"strcasecmp", 2, 2, 0, 0, {}, bi_strcasecmp, "compare two strings case independent"},
    {"strcpy", 2, 2, 0, 0, {}, bi_strcpy, "copy string to string"},
    {"strerror", 0, 1, 0, 0, {}, bi_strerror, "string describing error type"},
    {"strlen", 1, 1, 0, 0, {}, bi_strlen, "length of string"},
    {"strncmp", 3, 3, 0, 0, {}, bi_strncmp, "compare strings a, b to c characters"},
    {"strncasecmp", 3, 3, 0, 0, {}, bi_strncasecmp,
     "compare strings a, b to c characters case independent"},
    {"strncpy", 3, 3, 0, 0, {}, bi_strncpy, "copy up to c characters from string to string"},
    {"strpos", 2, 2, 0, 0, {}, bi_strpos, "index of first occurrence of b in a"},
    {"strprintf", 1, MAXBUILTINARGS, 0, 0, {}, bi_strprintf, "return formatted output as a string"},
    {"strscan", 2, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_strscan,
     "scan a string for assignments to one or more variables"},
    {"strscanf", 2, MAXBUILTINARGS, BF_ADDRESS, 0, {}, bi_strscanf,
     "formatted scan of string for assignments to variables"},
    {"substr", 3, 3, 0, 0, {}, bi_substr, "substring of a from position b for c chars"},
    {"sum", 0, MAXBUILTINARGS, 0, 0, {}, bi_sum, "sum of list or object sums and/or other terms"},
    {"swap", 2, 2, 0, OP_SWAP, {}, {}, "swap values of variables a and b (can be dangerous)"},
    {"system", 1, 1, 0, 0, {}, bi_system, "call Unix command"},
    {"systime", 0, 0, 0, 0, bi_systime, {}, "kernel mode CPU time in seconds"},
    {"tail", 2, 2, 0, 0, {}, bi_tail, "retain list of specified number at tail of list"},
    {"tan", 1, 2, 0, 0, {}, bi_tan, "tangent of a within accuracy b"},
    {"tanh", 1, 2, 0, 0, {}, bi_tanh, "hyperbolic tangent of a within accuracy b"},
    {"test", 1, 1, 0, OP_TEST, {}, {}, "test that value is nonzero"},
    {"time", 0, 0, 0, 0, bi_time, {}, "number of seconds since 00:00:00 1 Jan 1970 UTC"},
    {"trunc", 1, 2, 0, 0, bi_trunc, {}, "truncate a to b number of decimal places"},
    {"ungetc", 2, 2, 0, 0, {}, bi_ungetc, "unget char read from file"},
    {"usertime", 0, 0, 0, 0, bi_usertime, {}, "user mode CPU time in seconds"},
    {"version", 0, 0, 0, 0, {}, bi_version, "velk version string"},
    {"xor", 1, MAXBUILTINARGS, 0, 0, {}, bi_xor, "logical xor"},
    {nullptr, 0, 0, 0, 0, {}, {}, nullptr},
};

// ---- checks of the table's format

// Number of pointers a row's handler must take, or HF_ARRAY for the count and an
// array; -2 for an exact count that no form takes. A numeric row with BF_EPSILON
// always reaches its maximum: a call one short gets epsilon appended.
constexpr int handlerform(const BUILTINENTRY &b) {
    // Numeric rows: a varying count without BF_EPSILON takes the array form, so gcd (1 to
    // MAXBUILTINARGS) gives HF_ARRAY. Otherwise the handler gets exactly b_maxargs pointers,
    // because an epsilon row called one short has epsilon appended. So atan2 (2 to 3, BF_EPSILON)
    // gives 3, pi (0 to 1) gives 1 and den (1 to 1) gives 1.
    if (b.b_numfunc.form != HF_NONE) {
        if (b.b_minargs != b.b_maxargs && !(b.b_flags & BF_EPSILON))
            return HF_ARRAY;
        // Exact forms stop at four pointers, so a numeric row with a maximum above four has no
        // form to match. A numeric row of 0 to 0 keeps form 0, which callnumeric calls with no
        // pointers.
        return b.b_maxargs <= 4 ? b.b_maxargs : -2;
    }
    // Value rows get an exact form only for a fixed count of 1 to 4, so cp (2 to 2) gives 2. A
    // fixed count of 0, as in assoc, or any range, as in acos (1 to 2), goes to the array form,
    // and the handler reads the count it is given.
    if (b.b_minargs == b.b_maxargs && b.b_minargs >= 1 && b.b_minargs <= 4)
        return b.b_minargs;
    return HF_ARRAY;
}

// Tests two NUL-terminated texts for equality in a way that can run in constant evaluation. It
// stops at the end of a or at the first difference. Both texts must be non-null; a null one ends
// the constant evaluation and so the build.
constexpr bool sametext(const char *a, const char *b) {
    while (*a != '\0' && *a == *b)
        a++, b++;
    // The texts are equal only if both end at the same place. For "ab" against "abc", the loop
    // stops at the end of a with *b still 'c', so the result is false.
    return *a == *b;
}

// First row that breaks a rule, or -1.
constexpr long badrow(int rule) {
    // Each rule is its own pass over the rows, so each static_assert below names the first row
    // that breaks just its own rule. The loop stops before the null row, which rule 0 would
    // reject.
    for (long i = 0; i < NBUILTINS; i++) {
        const BUILTINENTRY &b = builtintable[i];
        // A handler counts as present when its form is not HF_NONE, the same test callbuiltinentry
        // makes when it picks the numeric or value path.
        bool num = b.b_numfunc.form != HF_NONE;
        bool val = b.b_valfunc.form != HF_NONE;
        bool ok = true;
        switch (rule) {
        case 0:   // named, with a description, counts in range
            // Because rule 0 bounds every maximum by MAXBUILTINARGS, a call within b_maxargs also
            // passes the MAXBUILTINARGS check in callbuiltinentry. Its argcount + 1 side-stack
            // slots then fit within one chunk of CHUNKSLOTS.
            ok = b.b_name != nullptr && b.b_name[0] != '\0' && b.b_desc != nullptr &&
                 b.b_minargs >= 0 && b.b_minargs <= b.b_maxargs &&
                 b.b_maxargs <= MAXBUILTINARGS;
            break;
        case 1:   // one handler at most, and a row without one has an opcode
            // With both handlers present, callbuiltinentry would take the numeric one and never
            // reach the value one. An opcode beside a numeric handler is allowed, as den, frac,
            // int, num and sgn have it.
            ok = !(num && val) && (num || val || b.b_opcode != 0);
            break;
        case 2:   // the handler takes its arguments the way the row calls it
            // The handler's own form must equal what handlerform derives from the counts and
            // flags. callnumeric and callvalue switch on that form and pass exactly that many
            // pointers, so a mismatch would call a handler with the wrong arguments.
            if (num)
                ok = b.b_numfunc.form == handlerform(b);
            else if (val)
                ok = b.b_valfunc.form == handlerform(b);
            break;
        case 3:   // epsilon is appended only to numeric rows, one short of the maximum
            // Epsilon is appended only when a call is below b_maxargs, and only callnumeric fills
            // it in, from nums. So the flag needs a numeric row whose single optional argument is
            // the bound. hypot (2 to 3) passes; a row of 1 to 3 would not.
            ok = !(b.b_flags & BF_EPSILON) || (num && b.b_minargs + 1 == b.b_maxargs);
            break;
        case 4:   // names are unique, so the first match is the only one
            // Compares each name with every earlier row. This is quadratic in the row count, but
            // the cost is paid only while compiling. findbuiltin relies on the result when it
            // returns its first match.
            for (long j = 0; j < i && ok; j++)
                ok = !sametext(builtintable[j].b_name, b.b_name);
            break;
        }
        if (!ok)
            return i;
    }
    return -1;
}

// Counts the rows whose numeric handler, value handler and opcode are each present or absent
// exactly as asked. Each row falls into just one such class.
constexpr long countrows(bool num, bool val, bool op) {
    long n = 0;
    for (long i = 0; i < NBUILTINS; i++) {
        const BUILTINENTRY &b = builtintable[i];
        n += (b.b_numfunc.form != HF_NONE) == num && (b.b_valfunc.form != HF_NONE) == val &&
             (b.b_opcode != 0) == op;
    }
    return n;
}

// The table holds NBUILTINS rows followed by one null row, and the next assertion requires
// builtintable[NBUILTINS] to be that null row.
static_assert(sizeof(builtintable) / sizeof(builtintable[0]) == NBUILTINS + 1);
static_assert(builtintable[NBUILTINS].b_name == nullptr, "the null row ends the table");
// The first and last names pin both ends of the numbering that compiled code stores, so a row
// added before abs or after xor fails here. A row inserted between them still passes this check,
// while every row after it gets a new number.
static_assert(sametext(builtintable[0].b_name, "abs") &&
              sametext(builtintable[NBUILTINS - 1].b_name, "xor"));
static_assert(badrow(0) < 0, "a row lacks its name or description, or has bad counts");
static_assert(badrow(1) < 0, "a row has two handlers, or neither handler nor opcode");
static_assert(badrow(2) < 0, "a handler takes its arguments in another form than its row");
static_assert(badrow(3) < 0, "an epsilon row is not numeric with one optional argument");
static_assert(badrow(4) < 0, "two rows have the same name");
// Fixes the counts of value-only, numeric-only, opcode-only and numeric-with-opcode rows. Adding a
// row, or changing the kind of one, means changing the matching count here too.
static_assert(countrows(false, true, false) == 203 && countrows(true, false, false) == 55 &&
              countrows(false, false, true) == 41 && countrows(true, false, true) == 5);

// ---- names

// Open addressing over a power of two at least twice the row count: a miss ends at
// an empty slot after a probe or two.
constexpr unsigned INDEXSIZE = 1024;
// A power of two makes the & with INDEXSIZE - 1 a modulo. At least twice the row count leaves at
// least half the slots empty, so every probe meets an empty slot. With 1024 slots, NBUILTINS is at
// most 512, which int16_t row numbers hold.
static_assert(INDEXSIZE >= 2 * NBUILTINS && (INDEXSIZE & (INDEXSIZE - 1)) == 0);

// This is 32-bit FNV-1a over the name's bytes: each byte is xored in, then the hash is multiplied
// by the FNV prime, wrapping mod 2^32 as uint32_t arithmetic does. Being constexpr, it gives
// makeindex at compile time and findbuiltin at run time the same value.
constexpr uint32_t namehash(const char *s) {
    uint32_t h = 2166136261u;
    for (; *s != '\0'; s++)
        h = (h ^ (unsigned char)*s) * 16777619u;
    return h;
}

// The array sits in a struct so that makeindex can return it by value from constant evaluation.
struct NAMEINDEX {
    int16_t slot[INDEXSIZE];   // row number, or -1
};

// Inserts the rows in row order with linear probing; it runs once, while compiling.
constexpr NAMEINDEX makeindex() {
    NAMEINDEX ix{};
    // -1 marks an empty slot. Value-initialisation alone would leave every slot 0, which is the
    // row of abs.
    for (unsigned i = 0; i < INDEXSIZE; i++)
        ix.slot[i] = -1;
    for (long r = 0; r < NBUILTINS; r++) {
        // The low ten bits of the hash give the row's home slot.
        unsigned h = namehash(builtintable[r].b_name) & (INDEXSIZE - 1);
        // A taken slot passes the row on to the next slot, wrapping from 1023 to 0. The loop
        // always ends, because fewer than half the slots are ever filled.
        while (ix.slot[h] >= 0)
            h = (h + 1) & (INDEXSIZE - 1);
        ix.slot[h] = (int16_t)r;
    }
    return ix;
}

// Built as a constant, so no start-up code fills the index and every look-up sees it complete.
static constexpr NAMEINDEX nameindex = makeindex();

// Names are unique, so the index gives the row a walk in row order would.
long findbuiltin(const char *name) {
    // A null name matches no builtin, and without this check namehash would read through the null
    // pointer.
    if (name == nullptr)
        return -1;
    unsigned h = namehash(name) & (INDEXSIZE - 1);
    // Follows the same probe sequence as makeindex. Since no entry is ever removed, reaching an
    // empty slot means the name was never inserted.
    for (;; h = (h + 1) & (INDEXSIZE - 1)) {
        int r = nameindex.slot[h];
        if (r < 0)
            return -1;
        // s is never null here, because every indexed row passed rule 0.
        const char *s = builtintable[r].b_name;
        // Testing the first characters first skips the strcmp call for most slots that hold
        // another name on the same probe path.
        if (s[0] == name[0] && strcmp(s, name) == 0)
            return r;
    }
}

// Numbers come from compiled code: anything outside the table, negative ones
// included, is past it.
static inline bool intable(long index) {
    // The cast to unsigned long turns a negative index into a huge value, so one comparison
    // rejects both ends. For example, -1 becomes ULONG_MAX, which is not below NBUILTINS.
    return (unsigned long)index < (unsigned long)NBUILTINS;
}

const char *nameofbuiltin(long index) {
    // An index outside the table gives an empty name instead of reading past the array, so callers
    // always get a string to print.
    return intable(index) ? builtintable[index].b_name : "";
}

int opcodeofbuiltin(long index) {
    // An index outside the table gives 0, the same as a row with no opcode, so a 0 does not tell
    // an unknown index apart from a handler row.
    return intable(index) ? builtintable[index].b_opcode : 0;
}

// ---- the compile-time check of a call

void checkbuiltincall(long index, int argcount) {
    // A bad index is a fatal math_error, while the count mistakes below are reported through
    // scanerror instead.
    if (!intable(index))
        math_error("Unknown built in index");
    const BUILTINENTRY &b = builtintable[index];
    // Only the counts are checked here. Rule 0 keeps b_maxargs within MAXBUILTINARGS, so this
    // catches every count that callbuiltinentry would refuse. Rule 2 has already matched each
    // handler's form to its row, and an epsilon row called one short gets its bound at run time.
    if (argcount < b.b_minargs)
        scanerror(0, "Too few arguments for builtin function \"%s\"", b.b_name);
    else if (argcount > b.b_maxargs)
        scanerror(0, "Too many arguments for builtin function \"%s\"", b.b_name);
}

} // namespace velk
