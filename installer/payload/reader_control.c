/* Stand-in for the reader control that Internet Explorer hosts: an
 * in-process COM server that registers and unregisters itself. Registering
 * records its class with this file as the server and the installed reader
 * version (HKLM\SOFTWARE\Classes\.qvx, "Version" = 5613); it offers no object. */
#include <windows.h>
#include <olectl.h>

/* Both registering and unregistering build their paths from this key by literal concatenation, so
   a change here reaches both. */
#define CLASS_KEY "SOFTWARE\\Classes\\CLSID\\{6F1D3A52-8C4E-4B27-9E61-2A7D5C0B9F34}"
#define QVX_KEY "SOFTWARE\\Classes\\.qvx"
#define INSTALLED_VERSION 5613

/* Set when the DLL is loaded. Without it GetModuleFileNameA would get a null module and return the
   host program's path, not this DLL's. */
static HMODULE self;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

/* Creates the key when it is absent and opens it otherwise. A null name writes the key's default
   value. */
static BOOL set_string(const char* keyPath, const char* name, const char* value) {
    HKEY key;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL);
    if (rc != ERROR_SUCCESS) return FALSE;
    /* The size includes the terminating zero: "Apartment" is stored as 10 bytes. */
    rc = RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)lstrlenA(value) + 1);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

__declspec(dllexport) HRESULT WINAPI DllRegisterServer(void) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    /* A result of MAX_PATH means the path was cut off, and a cut-off path must not be registered. */
    if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
    /* Stops at the first failure; values written before it stay. */
    if (!set_string(CLASS_KEY, NULL, "QVX Reader Control") ||
        !set_string(CLASS_KEY "\\InprocServer32", NULL, path) ||
        !set_string(CLASS_KEY "\\InprocServer32", "ThreadingModel", "Apartment") ||
        !set_string(QVX_KEY, "Content Type", "application/x-qvx"))
        return SELFREG_E_CLASS;
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, QVX_KEY, 0, NULL, 0, KEY_WRITE, NULL, &key, NULL) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    DWORD version = INSTALLED_VERSION;
    LONG rc = RegSetValueExA(key, "Version", 0, REG_DWORD, (const BYTE*)&version, sizeof version);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void) {
    /* The subkey goes first, because RegDeleteKeyA refuses a key that still has subkeys. */
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, CLASS_KEY "\\InprocServer32");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, CLASS_KEY);
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, QVX_KEY, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Version");
        RegCloseKey(key);
    }
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID interfaceId, LPVOID* object) {
    (void)classId;
    (void)interfaceId;
    /* COM callers expect a null object pointer whenever the call fails. */
    if (object) *object = NULL;
    return CLASS_E_CLASSNOTAVAILABLE;
}

__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) { return S_OK; }
