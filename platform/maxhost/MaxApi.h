#pragma once
/** The host API that externals include: libmaxapi.so's whole C interface.

    An external is a shared library named after its class (CLASS.so) that
    exports `main` (and `ext_main`) with C linkage; the host loads it with
    dlopen(RTLD_NOW | RTLD_LOCAL) on the first box of that class, calls its
    entry once and never unloads it. Use MAXHOST_EXT_MAIN to define both. */

#include "platform/maxhost/MaxTypes.h"
#include "platform/maxhost/MaxCore.h"
#include "platform/maxhost/MaxObjects.h"
#include "platform/maxhost/MaxSignal.h"
#include "platform/maxhost/MaxAttributes.h"
#include "platform/maxhost/MaxDictionary.h"
#include "platform/maxhost/MaxPaths.h"
#include "platform/maxhost/MaxQueues.h"
#include "platform/maxhost/MaxGuiHooks.h"

/** Defines the external's entry: `MAXHOST_EXT_MAIN { ... return 0; }`
    exports both `ext_main` and `main`. */
#ifdef __cplusplus
#define MAXHOST_EXT_MAIN_LINKAGE extern "C"
#else
#define MAXHOST_EXT_MAIN_LINKAGE
#endif
#define MAXHOST_EXT_MAIN                                                        \
    MAXHOST_EXT_MAIN_LINKAGE MAXAPI_EXPORT int ext_main(void);                 \
    MAXHOST_EXT_MAIN_LINKAGE MAXAPI_EXPORT int main(void) { return ext_main(); }\
    MAXHOST_EXT_MAIN_LINKAGE MAXAPI_EXPORT int ext_main(void)
