/* The version till.c logs; a test rewrites its copy to "2" so that till.c must be recompiled. */
#define VERSION "1"
