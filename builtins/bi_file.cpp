// File and scanning builtins: the file table from scripts, formatted output,
// field scanning, the prompt, and files by name.
// Not built yet: every handler refuses its call.
#include "builtins/builtins.h"

namespace velk {

VALUE bi_access(int, VALUE **) { bi_unbuilt("access"); }
VALUE bi_fclose(int, VALUE **) { bi_unbuilt("fclose"); }
VALUE bi_feof(VALUE *) { bi_unbuilt("feof"); }
VALUE bi_ferror(VALUE *) { bi_unbuilt("ferror"); }
VALUE bi_fflush(int, VALUE **) { bi_unbuilt("fflush"); }
VALUE bi_fgetc(VALUE *) { bi_unbuilt("fgetc"); }
VALUE bi_fgetfield(VALUE *) { bi_unbuilt("fgetfield"); }
VALUE bi_fgetfile(VALUE *) { bi_unbuilt("fgetfile"); }
VALUE bi_fgetline(VALUE *) { bi_unbuilt("fgetline"); }
VALUE bi_fgets(VALUE *) { bi_unbuilt("fgets"); }
VALUE bi_fgetstr(VALUE *) { bi_unbuilt("fgetstr"); }
VALUE bi_files(int, VALUE **) { bi_unbuilt("files"); }
VALUE bi_fopen(VALUE *, VALUE *) { bi_unbuilt("fopen"); }
VALUE bi_fpathopen(int, VALUE **) { bi_unbuilt("fpathopen"); }
VALUE bi_fprintf(int, VALUE **) { bi_unbuilt("fprintf"); }
VALUE bi_fputc(VALUE *, VALUE *) { bi_unbuilt("fputc"); }
VALUE bi_fputs(int, VALUE **) { bi_unbuilt("fputs"); }
VALUE bi_fputstr(int, VALUE **) { bi_unbuilt("fputstr"); }
VALUE bi_freopen(int, VALUE **) { bi_unbuilt("freopen"); }
VALUE bi_fscan(int, VALUE **) { bi_unbuilt("fscan"); }
VALUE bi_fscanf(int, VALUE **) { bi_unbuilt("fscanf"); }
VALUE bi_fseek(int, VALUE **) { bi_unbuilt("fseek"); }
VALUE bi_fsize(VALUE *) { bi_unbuilt("fsize"); }
VALUE bi_ftell(VALUE *) { bi_unbuilt("ftell"); }
VALUE bi_isatty(VALUE *) { bi_unbuilt("isatty"); }
VALUE bi_name(VALUE *) { bi_unbuilt("name"); }
VALUE bi_printf(int, VALUE **) { bi_unbuilt("printf"); }
VALUE bi_prompt(VALUE *) { bi_unbuilt("prompt"); }
VALUE bi_rewind(int, VALUE **) { bi_unbuilt("rewind"); }
VALUE bi_rm(int, VALUE **) { bi_unbuilt("rm"); }
VALUE bi_scan(int, VALUE **) { bi_unbuilt("scan"); }
VALUE bi_scanf(int, VALUE **) { bi_unbuilt("scanf"); }
VALUE bi_strscan(int, VALUE **) { bi_unbuilt("strscan"); }
VALUE bi_strscanf(int, VALUE **) { bi_unbuilt("strscanf"); }
VALUE bi_ungetc(VALUE *, VALUE *) { bi_unbuilt("ungetc"); }

} // namespace velk
