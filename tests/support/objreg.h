// The object registry empty for a test's scope, as a process starts with it: type
// and element indexes count from 0 whatever earlier tests declared. The scope's own
// types and names are freed when it ends and the earlier registry is back.
#pragma once

#include <cstdlib>

#include "values/object.h"

namespace velktest {

struct ObjReg {
    velk::STRLIST names, elements;
    velk::OBJECTACTIONS **types;
    long maxtypes;
    ObjReg()
        : names(velk::objectnames), elements(velk::elementnames), types(velk::objtypes),
          maxtypes(velk::maxobjtypes) {
        velk::objectnames = velk::STRLIST{};
        velk::elementnames = velk::STRLIST{};
        velk::objtypes = nullptr;
        velk::maxobjtypes = 0;
    }
    ObjReg(const ObjReg &) = delete;
    ObjReg &operator=(const ObjReg &) = delete;
    ~ObjReg() {
        for (long t = 0; t < velk::objectnames.count; t++)
            free(velk::objtypes[t]);
        free(velk::objtypes);
        for (velk::STRLIST *sp : {&velk::objectnames, &velk::elementnames}) {
            free(sp->buffer);
            free(sp->offsets);
            free(sp->index.entries);
        }
        velk::objectnames = names;
        velk::elementnames = elements;
        velk::objtypes = types;
        velk::maxobjtypes = maxtypes;
    }
};

} // namespace velktest
