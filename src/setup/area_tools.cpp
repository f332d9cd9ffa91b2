#include "setup/area_tools.h"

TAreaTools& AreaTools() {
    static TAreaTools tools;
    return tools;
}
