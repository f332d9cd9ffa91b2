/*
 * Holds the single instance of the runtime values, built on first call.
 */
#include "options/runtime_values.h"

TRuntimeValues& Runtime() {
    static TRuntimeValues values;
    return values;
}
