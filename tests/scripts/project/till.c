/* The program scripts/run.sh starts: it writes down the version it was built from. */
#include "version.h"
#include <stdio.h>

int main(void)
{
    FILE* events = fopen(EVENTS, "a");
    if (!events)
        return 1;
    fprintf(events, "till %s\n", VERSION);
    return fclose(events) == 0 ? 0 : 1;
}
