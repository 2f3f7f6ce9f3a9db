/*
 * Finds the process among an ancestor's descendants whose command name starts with a web-process
 * prefix.
 */
#include "tests/support/Processes.h"

int WebProcessOf(int ancestor) {
    for (int child : Descendants(ancestor))
        if (CommandName(child).rfind("WebKitWebProces", 0) == 0)
            return child;
    return 0;
}
