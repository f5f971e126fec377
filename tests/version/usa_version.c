/* Compiled against the version header made for 3.7.11: fails to compile
 * unless each number is its own. */
#include "zundra_version.h"

#if ZUNDRA_VERSION_MAJOR != 3
#error "ZUNDRA_VERSION_MAJOR is not 3"
#endif
#if ZUNDRA_VERSION_MINOR != 7
#error "ZUNDRA_VERSION_MINOR is not 7"
#endif
#if ZUNDRA_VERSION_PATCH != 11
#error "ZUNDRA_VERSION_PATCH is not 11"
#endif

typedef char version_como_texto[sizeof ZUNDRA_VERSION == sizeof "3.7.11" ? 1 : -1];
