// The loading entry of orvelverb~.so.

#include "externals/orvelverb/OrvelVerbObject.h"

MAXHOST_EXT_MAIN
{
    return orvelverb_main();
}
