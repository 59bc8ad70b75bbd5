/* Small externals for the loader tests, one per build (LOADER_KIND):
   1 ext_main only; 2 no entry; 3 registers another class name;
   4 new gives NULL (leaving its record to the host); 5 needs a missing symbol;
   6 counts how often its entry runs. */
#include "platform/maxhost/MaxApi.h"

#ifndef LOADER_CLASS
#error LOADER_CLASS names the class
#endif

static t_class* cls;

static void* loader_new(t_symbol* s, long ac, t_atom* av)
{
    t_object* x = (t_object*) object_alloc(cls);
#if LOADER_KIND == 4
    (void) x;
    return NULL;
#else
    return x;
#endif
}

static void registerClass(const char* name)
{
    cls = class_new(name, (method) loader_new, NULL, sizeof(t_object), NULL, A_GIMME, 0);
    class_register(CLASS_BOX, cls);
}

#if LOADER_KIND == 1
MAXAPI_EXPORT int ext_main(void) { registerClass(LOADER_CLASS); return 0; }
#elif LOADER_KIND == 2
MAXAPI_EXPORT int not_an_entry(void) { registerClass(LOADER_CLASS); return 0; }
#elif LOADER_KIND == 3
MAXHOST_EXT_MAIN { registerClass("hostloader.other"); return 0; }
#elif LOADER_KIND == 5
extern void hostloader_symbol_nobody_defines(void);
MAXHOST_EXT_MAIN { hostloader_symbol_nobody_defines(); registerClass(LOADER_CLASS); return 0; }
#else
MAXHOST_EXT_MAIN { post("%s entry ran", LOADER_CLASS); registerClass(LOADER_CLASS); return 0; }
#endif
