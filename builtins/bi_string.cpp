// String builtins: conversions, character classes, comparison and the
// builtins that change a string value.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_char(VALUE *) { bi_unbuilt("char"); }
VALUE bi_estr(VALUE *) { bi_unbuilt("estr"); }
VALUE bi_isalnum(VALUE *) { bi_unbuilt("isalnum"); }
VALUE bi_isalpha(VALUE *) { bi_unbuilt("isalpha"); }
VALUE bi_iscntrl(VALUE *) { bi_unbuilt("iscntrl"); }
VALUE bi_isdigit(VALUE *) { bi_unbuilt("isdigit"); }
VALUE bi_isgraph(VALUE *) { bi_unbuilt("isgraph"); }
VALUE bi_islower(VALUE *) { bi_unbuilt("islower"); }
VALUE bi_isprint(VALUE *) { bi_unbuilt("isprint"); }
VALUE bi_ispunct(VALUE *) { bi_unbuilt("ispunct"); }
VALUE bi_isspace(VALUE *) { bi_unbuilt("isspace"); }
VALUE bi_isupper(VALUE *) { bi_unbuilt("isupper"); }
VALUE bi_isxdigit(VALUE *) { bi_unbuilt("isxdigit"); }
VALUE bi_ord(VALUE *) { bi_unbuilt("ord"); }
VALUE bi_setbit(int, VALUE **) { bi_unbuilt("setbit"); }
VALUE bi_str(VALUE *) { bi_unbuilt("str"); }
VALUE bi_strcasecmp(VALUE *, VALUE *) { bi_unbuilt("strcasecmp"); }
VALUE bi_strcat(int, VALUE **) { bi_unbuilt("strcat"); }
VALUE bi_strcmp(VALUE *, VALUE *) { bi_unbuilt("strcmp"); }
VALUE bi_strcpy(VALUE *, VALUE *) { bi_unbuilt("strcpy"); }
VALUE bi_strlen(VALUE *) { bi_unbuilt("strlen"); }
VALUE bi_strncasecmp(VALUE *, VALUE *, VALUE *) { bi_unbuilt("strncasecmp"); }
VALUE bi_strncmp(VALUE *, VALUE *, VALUE *) { bi_unbuilt("strncmp"); }
VALUE bi_strncpy(VALUE *, VALUE *, VALUE *) { bi_unbuilt("strncpy"); }
VALUE bi_strpos(VALUE *, VALUE *) { bi_unbuilt("strpos"); }
VALUE bi_strprintf(int, VALUE **) { bi_unbuilt("strprintf"); }
VALUE bi_strtolower(VALUE *) { bi_unbuilt("strtolower"); }
VALUE bi_strtoupper(VALUE *) { bi_unbuilt("strtoupper"); }
VALUE bi_substr(VALUE *, VALUE *, VALUE *) { bi_unbuilt("substr"); }

} // namespace velk
