// The loading entry of orvelverb~.control.so.

#include "externals/orvelverbcontrol/OrvelVerbControlObject.h"

MAXHOST_EXT_MAIN
{
    return orvelverb_control_main();
}
