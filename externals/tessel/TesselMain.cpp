// The loading entry of tessel~.so.

#include "externals/tessel/TesselObject.h"

MAXHOST_EXT_MAIN
{
    return tessel_main();
}
