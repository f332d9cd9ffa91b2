/*
 * Holds the pointer, not owned here, behind the two access functions.
 */
#include "setup/area_fields.h"

namespace {
IAreaFields* g_fields = nullptr;
}

void SetAreaFieldsTarget(IAreaFields* fields) {
    g_fields = fields;
}

IAreaFields* AreaFieldsTarget() {
    return g_fields;
}
