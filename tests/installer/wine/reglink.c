/* Test helper run under Wine: creates registry link keys.
 *   reglink <key below HKLM> <target> [<key> <target>]...
 * Each key is created as a link (REG_OPTION_CREATE_LINK) whose
 * "SymbolicLinkValue" (REG_LINK) names the target as a native path, such as
 * \Registry\Machine\Software\Mozilla. Exit code 0 when every link was made. */
#include <windows.h>

static int make_link(const char* key, const char* target) {
    WCHAR wkey[512], wtarget[512];
    if (!MultiByteToWideChar(CP_ACP, 0, key, -1, wkey, 512) ||
        !MultiByteToWideChar(CP_ACP, 0, target, -1, wtarget, 512))
        return 0;
    HKEY link;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wkey, 0, NULL, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS | KEY_CREATE_LINK,
                        NULL, &link, NULL) != ERROR_SUCCESS)
        return 0;
    const LONG rc = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, (const BYTE*)wtarget,
                                   (DWORD)(lstrlenW(wtarget) * sizeof(WCHAR)));  /* no terminator */
    RegCloseKey(link);
    return rc == ERROR_SUCCESS;
}

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) return 2;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!make_link(argv[i], argv[i + 1])) return 1;
    return 0;
}
