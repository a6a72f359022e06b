// Scanning builtins: blank-separated fields evaluated as expressions (scan, strscan,
// fscan), formatted scans (scanf, fscanf, strscanf), and the terminal prompt.
// Fields are data: their code runs without the rights to read or write files or
// run commands, and those rights come back afterwards however the code ended.
#include "builtins/builtins.h"
#include "host/files.h"
#include "host/host.h"

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace velk {

namespace {

// Arguments of the address rows arrive as they are; the text, file and format
// arguments are taken through one address.
VALUE *deref(VALUE *v) { return v->type == V_ADDRESS ? v->v_addr : v; }

bool isspaceoctet(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A field scan in progress: what a fatal error in a field's code must not leak.
struct FIELDSCAN {
    char *copy;          // scanfields' private copy of the text
    STRING *field;       // the field being evaluated
    long id;             // fscan's file
    int count;           // variable slots
    VALUE **slots;
};

// Stores the field's value in the variable a slot designates, keeping the
// variable's protection; a slot that is no address is passed over. The field's
// code may have released what the slot designates: the store checks it first.
void storefield(VALUE *slot, VALUE *val) {
    if (slot->type != V_ADDRESS) {
        freevalue(val);
        return;
    }
    storethrough(slot, val);
}

// Evaluates the field as the eval builtin does and stores the result. False when a
// quit or abort in the field's code is stopping the run.
bool evalfield(FIELDSCAN *fs, VALUE *slot) {
    VALUE text{};
    text.type = V_STRING;
    text.v_str = fs->field;
    VALUE val = bi_eval(&text);
    fs->field = nullptr;
    sfree(text.v_str);
    storefield(slot, &val);
    return !execstopping();
}

// The fields of the private copy: the count of slots used.
long textfields(FIELDSCAN *fs) {
    char *p = fs->copy;
    int n = 0;
    for (;;) {
        while (isspaceoctet((unsigned char)*p))
            p++;
        if (*p == '\0' || n == fs->count)
            return n;
        char *end = p;
        while (*end != '\0' && !isspaceoctet((unsigned char)*end))
            end++;
        fs->field = stralloc();
        size_t len = size_t(end - p);
        fs->field->text = (char *)malloc(len + 1);
        if (fs->field->text == nullptr)
            math_error("Cannot allocate string");
        memcpy(fs->field->text, p, len);
        fs->field->text[len] = '\0';
        fs->field->len = long(len);
        p = end;
        if (!evalfield(fs, fs->slots[n++]))
            return n;
    }
}

// fscan's fields, read one at a time; -1 when the file cannot be read.
long filefields(FIELDSCAN *fs) {
    int n = 0;
    for (; n < fs->count; n++) {
        STRING *s = nullptr;
        int r = readid(fs->id, RD_NUL | RD_FIELD, &s);
        if (r == -1)
            break;
        if (r != 0)
            return -1 - r;
        // The terminator is kept by the read; the expression ends before it.
        if (s->len > 0 && (s->text[s->len - 1] == '\0' ||
                           isspaceoctet((unsigned char)s->text[s->len - 1])))
            s->text[--s->len] = '\0';
        fs->field = s;
        if (!evalfield(fs, fs->slots[n]))
            return n + 1;
    }
    return n;
}

void endscan(FIELDSCAN *fs) {
    free(fs->copy);
    fs->copy = nullptr;
    if (fs->field != nullptr)
        sfree(fs->field);
    fs->field = nullptr;
}

// Runs body over fs with perm_read, perm_write and perm_exec clear. A fatal error
// (or an abandoned compilation) that leaves through an armed jump buffer is caught
// on its way out: the rights are put back and the scan's memory freed, then the
// jump goes on to the host.
long guardedscan(long (*body)(FIELDSCAN *), FIELDSCAN *fs) {
    const int rights[3] = {perm_read, perm_write, perm_exec};
    const int usemath = velk_use_matherr_jmpbuf, usescan = velk_use_scanerr_jmpbuf;
    jmp_buf outermath, outerscan;
    memcpy(outermath, velk_matherr_jmpbuf, sizeof(jmp_buf));
    memcpy(outerscan, velk_scanerr_jmpbuf, sizeof(jmp_buf));
    int code;
    if (usemath != 0 && (code = setjmp(velk_matherr_jmpbuf)) != 0) {
        perm_read = rights[0], perm_write = rights[1], perm_exec = rights[2];
        endscan(fs);
        memcpy(velk_matherr_jmpbuf, outermath, sizeof(jmp_buf));
        memcpy(velk_scanerr_jmpbuf, outerscan, sizeof(jmp_buf));
        longjmp(velk_matherr_jmpbuf, code);
    }
    if (usescan != 0 && (code = setjmp(velk_scanerr_jmpbuf)) != 0) {
        perm_read = rights[0], perm_write = rights[1], perm_exec = rights[2];
        endscan(fs);
        memcpy(velk_matherr_jmpbuf, outermath, sizeof(jmp_buf));
        memcpy(velk_scanerr_jmpbuf, outerscan, sizeof(jmp_buf));
        longjmp(velk_scanerr_jmpbuf, code);
    }
    perm_read = perm_write = perm_exec = 0;
    long n = body(fs);
    perm_read = rights[0], perm_write = rights[1], perm_exec = rights[2];
    memcpy(velk_matherr_jmpbuf, outermath, sizeof(jmp_buf));
    memcpy(velk_scanerr_jmpbuf, outerscan, sizeof(jmp_buf));
    endscan(fs);
    return n;
}

// The text up to its first NUL, in a copy of the scan's own: a field's code may
// release the string it came from, or scan or prompt over the line buffer.
long scanfields(const char *text, long len, int count, VALUE **slots) {
    const char *nul = (const char *)memchr(text, '\0', size_t(len));
    size_t n = nul != nullptr ? size_t(nul - text) : size_t(len);
    if (n == 0)
        return 0;
    FIELDSCAN fs{};
    fs.copy = (char *)malloc(n + 1);
    if (fs.copy == nullptr)
        math_error("Cannot allocate string");
    memcpy(fs.copy, text, n);
    fs.copy[n] = '\0';
    fs.count = count;
    fs.slots = slots;
    return guardedscan(textfields, &fs);
}

} // namespace

VALUE bi_scan(int count, VALUE **vals) {
    const char *line = nextinputline();
    if (line == nullptr)
        return fileres::null();
    return fileres::number(scanfields(line, long(strlen(line)), count, vals));
}

VALUE bi_strscan(int count, VALUE **vals) {
    VALUE *s = deref(vals[0]);
    if (s->type != V_STRING)
        return fileres::error(10090);
    return fileres::number(scanfields(s->v_str->text, s->v_str->len, count - 1, vals + 1));
}

// A file not open for reading is the library's own refusal (10089); a read that
// the switch from writing spoiled is the platform's.
VALUE bi_fscan(int count, VALUE **vals) {
    VALUE *f = deref(vals[0]);
    if (f->type != V_FILE)
        return fileres::error(10088);
    errno = 0;
    FIELDSCAN fs{};
    fs.id = f->v_file;
    fs.count = count - 1;
    fs.slots = vals + 1;
    long n = guardedscan(filefields, &fs);
    if (n == -2)
        return fileres::error(10089);
    if (n < 0)
        return fileres::error(errno != 0 ? errno : EIO);
    return fileres::number(n);
}

// ---- formatted scans

static bool alladdresses(int count, VALUE **vals, int first) {
    for (int i = first; i < count; i++)
        if (vals[i]->type != V_ADDRESS)
            return false;
    return true;
}

// The format as it was when the call was made, read throughout the scan while its
// fields are stored: a destination may be the variable that holds it. The copy is
// the keep stack's, so a fatal error in a store leaves it to the restart; the scan
// ends it with keep_end.
static const char *heldformat(VALUE *fmt) {
    return keep_copy(fmt)->v_str->text;
}

VALUE bi_scanf(int count, VALUE **vals) {
    VALUE *fmt = deref(vals[0]);
    if (fmt->type != V_STRING)
        return fileres::error(10099);
    if (!alladdresses(count, vals, 1))
        return fileres::error(10100);
    int r = fscanfid(0, heldformat(fmt), count - 1, vals + 1);
    keep_end();
    return r < 0 ? fileres::error(10101) : fileres::number(r);
}

VALUE bi_fscanf(int count, VALUE **vals) {
    VALUE *f = deref(vals[0]), *fmt = deref(vals[1]);
    if (f->type != V_FILE)
        return fileres::error(10091);
    if (fmt->type != V_STRING)
        return fileres::error(10092);
    if (!alladdresses(count, vals, 2))
        return fileres::error(10093);
    int r = fscanfid(f->v_file, heldformat(fmt), count - 2, vals + 2);
    keep_end();
    if (r == -1)
        return fileres::null();
    return r < 0 ? fileres::error(10094) : fileres::number(r);
}

VALUE bi_strscanf(int count, VALUE **vals) {
    errno = 0;
    VALUE *s = deref(vals[0]), *fmt = deref(vals[1]);
    if (s->type != V_STRING)
        return fileres::error(10095);
    if (fmt->type != V_STRING)
        return fileres::error(10096);
    if (!alladdresses(count, vals, 2))
        return fileres::error(10097);
    int r = scanfstring(s->v_str->text, s->v_str->len, heldformat(fmt), count - 2, vals + 2);
    keep_end();
    if (r == -1)
        return fileres::error(errno != 0 ? errno : EIO);
    return r < 0 ? fileres::error(10098) : fileres::number(r);
}

// ---- the prompt

// At the deepest input level no terminal level can be pushed: reading would take a
// line of the level below and closing would end it, so the call is refused with
// the input stack's own limit.
VALUE bi_prompt(VALUE *v) {
    if (openinputtty() != 0)
        return fileres::error(10187);
    printvalue(v, PRINT_BRIEF);
    math_flush();
    const char *line = nextinputline();
    STRING *s = nullptr;
    if (line != nullptr) {
        s = line[0] == '\0' ? slink(&_nullstring_) : makenewstring(line);
        if (s == nullptr) {
            closeinput();
            math_error("Cannot allocate string");
        }
    }
    closeinput();
    if (s == nullptr)
        return fileres::null();
    VALUE r{};
    r.type = V_STRING;
    r.v_str = s;
    return r;
}

} // namespace velk
