// The loading entry of vano~.so.

#include "externals/vano/VanoObject.h"

MAXHOST_EXT_MAIN
{
    return vano_main();
}
