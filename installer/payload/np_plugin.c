/* Stand-in for the reader plug-in of Mozilla-family browsers: the three entry
 * points such a browser looks for, and a version resource (np_plugin.rc) that
 * declares the MIME type application/x-qvx. It shows no books: initialising
 * it reports a generic error, so a browser passes it over. */
#include <windows.h>

typedef short NPError;
#define NPERR_NO_ERROR 0
#define NPERR_GENERIC_ERROR 1

__declspec(dllexport) NPError WINAPI NP_GetEntryPoints(void* pluginFunctions) {
    (void)pluginFunctions;
    return NPERR_GENERIC_ERROR;
}

__declspec(dllexport) NPError WINAPI NP_Initialize(void* browserFunctions) {
    (void)browserFunctions;
    return NPERR_GENERIC_ERROR;
}

__declspec(dllexport) NPError WINAPI NP_Shutdown(void) { return NPERR_NO_ERROR; }
