/*
 * Holds the single options record, built with its defaults on first call.
 */
#include "options/options.h"

TOptions& Options() {
    static TOptions options;
    return options;
}
