/*
 * Reads an item's owner and access list as SID strings for the portable decision in write_rights,
 * and creates or locks down folders with a protected descriptor. Items are opened with
 * FILE_FLAG_OPEN_REPARSE_POINT, so a link is judged as itself rather than followed.
 * readAdministratorsFile judges the rights and reads the content through the same handle, so the
 * file cannot be swapped in between. Both folder functions first set the Administrators owner and,
 * when that is refused, set the access list alone.
 */
#include "win32/system/security.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "platform/folder_paths.h"
#include "win32/system/files.h"
#include "win32/system/text.h"

namespace halvorn::win32 {
namespace {

// A null or invalid SID gives "". The converted text is allocated by the system and is freed with
// LocalFree after it has been copied.
std::string sidText(PSID sid) {
    if (!sid || !IsValidSid(sid)) return std::string();
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return std::string();
    std::string result = narrow(text);
    LocalFree(text);
    return result;
}

bool isDenying(BYTE type) {
    return type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
           type == ACCESS_DENIED_CALLBACK_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE;
}

// An entry as the decision sees it. Only the two plain kinds carry their
// SID where ACCESS_ALLOWED_ACE says; any other allowing kind (object or
// callback entries, which files do not use) is taken for one that allows
// its rights to somebody unknown, so it never makes an item trusted.
write_rights::AccessEntry entryOf(const ACE_HEADER* header) {
    write_rights::AccessEntry entry;
    // Every type outside the denying, audit and alarm kinds counts as allowing, so an unknown type
    // is treated as granting.
    entry.allows = !isDenying(header->AceType) && header->AceType != SYSTEM_AUDIT_ACE_TYPE &&
                   header->AceType != SYSTEM_ALARM_ACE_TYPE;
    // An inherit-only entry grants nothing on this item itself, only on what is created inside it;
    // the flag is kept so the decision can tell.
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
        // The plain denied entry has the same layout as the allowed one, so a single cast reads
        // the mask and the SID of both.
        const auto* plain = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        entry.mask = plain->Mask;
        entry.sid = sidText(const_cast<DWORD*>(&plain->SidStart));
    } else {
        // There is no SID here, so entry.sid stays empty: all write rights go to an unknown
        // somebody.
        entry.mask = write_rights::kWriteRights;
    }
    return entry;
}

}  // namespace

namespace {

// The owner and access list of the open item.
write_rights::SecurityFacts securityFactsOfHandle(HANDLE item) {
    write_rights::SecurityFacts facts;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetSecurityInfo(item, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                      &owner, nullptr, &dacl, nullptr, &descriptor);
    // On failure the facts keep their defaults and are returned as not known.
    if (got != ERROR_SUCCESS) return facts;
    facts.known = true;
    facts.owner = sidText(owner);
    // A null access list grants everyone everything, while an empty one grants nobody anything, so
    // the two are recorded apart.
    facts.hasDacl = dacl != nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) {
            // A list that cannot be read in full is marked unknown rather than judged on the
            // entries read so far.
            facts.known = false;
            break;
        }
        facts.entries.push_back(entryOf(static_cast<const ACE_HEADER*>(ace)));
    }
    // owner and dacl point into the descriptor, so it is freed only after they have been used.
    LocalFree(descriptor);
    return facts;
}

// Administrators and the system: full control; users: read, list and
// traverse; both for the folder and, inherited, for what is made in it.
// Without the owner, for a token that may not make the group the owner.
constexpr wchar_t kAdministratorsOnly[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
constexpr wchar_t kAdministratorsOnlyAnyOwner[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

}  // namespace

write_rights::SecurityFacts securityFactsOf(const std::string& path) {
    // READ_CONTROL is enough to read the descriptor. Backup semantics lets a folder be opened, and
    // the wide sharing keeps other programs' handles from blocking the open.
    HANDLE item = CreateFileW(systemPath(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (item == INVALID_HANDLE_VALUE) return {};
    write_rights::SecurityFacts facts = securityFactsOfHandle(item);
    CloseHandle(item);
    return facts;
}

bool runningUnderWine() {
    // ntdll is loaded in every process, so GetModuleHandleW finds it without loading anything.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

FileResult createAdministratorsFolder(const std::string& path, const std::string& within) {
    // The path is checked before anything touches the disk: it must lie inside `within` and have a
    // parent.
    if (!isWithinFolder(path, within) || parentFolder(path).empty())
        return FileResult::failure(systemErrorText(ERROR_INVALID_NAME), ERROR_INVALID_NAME);
    DWORD error = ERROR_SUCCESS;
    // The first descriptor sets the owner. Only ERROR_INVALID_OWNER leads to the second, ownerless
    // one; any other error ends the loop. For example, a token that may not assign the group as
    // owner fails the first try, then creates the folder on the second.
    for (const wchar_t* sddl : {kAdministratorsOnly, kAdministratorsOnlyAnyOwner}) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
            return FileResult::failure(systemErrorText(GetLastError()), GetLastError());
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
        const BOOL made = CreateDirectoryW(systemPath(path).c_str(), &attributes);
        // The error is read before LocalFree, so the free cannot overwrite it.
        error = made ? ERROR_SUCCESS : GetLastError();
        LocalFree(descriptor);
        if (made) return FileResult::success();
        if (error != ERROR_INVALID_OWNER) break;
    }
    return FileResult::failure(systemErrorText(error), error);
}

std::optional<Bytes> readAdministratorsFile(const std::string& path, std::size_t limit, bool wineTrusts) {
    // Sharing reading alone means nobody can write the file while it is judged and read. The
    // reparse flag opens a link itself, which the attribute check then refuses.
    HANDLE file = CreateFileW(systemPath(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<Bytes> content;
    BY_HANDLE_FILE_INFORMATION information;
    LARGE_INTEGER size;
    const bool plainFile = GetFileInformationByHandle(file, &information) &&
                           (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    if (plainFile && (wineTrusts || write_rights::onlyAdministratorsCanWrite(securityFactsOfHandle(file))) &&
        GetFileSizeEx(file, &size) && size.QuadPart >= 0 && static_cast<unsigned long long>(size.QuadPart) <= limit) {
        Bytes bytes(static_cast<std::size_t>(size.QuadPart) + 1);
        DWORD got = 0, total = 0;
        // One byte more than the size: a file that grew is no file judged.
        while (total < bytes.size() && ReadFile(file, bytes.data() + total, static_cast<DWORD>(bytes.size() - total), &got, nullptr) && got > 0)
            total += got;
        // For a size of 100, the buffer holds 101 bytes. If the file grew to 150, total becomes
        // 101; if it shrank to 90, total becomes 90. Only exactly 100 is accepted.
        if (total == static_cast<DWORD>(size.QuadPart)) {
            bytes.resize(total);
            content = std::move(bytes);
        }
    }
    CloseHandle(file);
    return content;
}

FileResult restrictFolderToAdministrators(const std::string& path) {
    // WRITE_DAC and WRITE_OWNER are what SetSecurityInfo needs on this handle to replace the
    // access list and the owner.
    HANDLE folder = CreateFileW(systemPath(path).c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return FileResult::failure(systemErrorText(error), error);
    }
    BY_HANDLE_FILE_INFORMATION information;
    // Only a real folder may be restricted: a file, a junction or an unreadable item gives
    // ERROR_DIRECTORY.
    if (!GetFileInformationByHandle(folder, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(folder);
        return FileResult::failure(systemErrorText(ERROR_DIRECTORY), ERROR_DIRECTORY);
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        error = GetLastError();
    } else {
        PSID owner = nullptr;
        PACL dacl = nullptr;
        BOOL present = FALSE, defaulted = FALSE;
        GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
        GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
        // PROTECTED_DACL_SECURITY_INFORMATION stops entries being inherited from the parent, so
        // only the three entries in the string apply.
        error = SetSecurityInfo(folder, SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                    PROTECTED_DACL_SECURITY_INFORMATION,
                                owner, nullptr, dacl, nullptr);
        // A token that may not make the group the owner still closes the
        // folder to everybody else.
        if (error != ERROR_SUCCESS)
            error = SetSecurityInfo(folder, SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, dacl, nullptr);
        LocalFree(descriptor);
    }
    CloseHandle(folder);
    if (error != ERROR_SUCCESS) return FileResult::failure(systemErrorText(error), error);
    return FileResult::success();
}

bool onlyAdministratorsCanWriteItem(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    // A missing item or a link is refused from its attributes alone, before anything is opened.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    return write_rights::onlyAdministratorsCanWrite(securityFactsOf(path));
}

}  // namespace halvorn::win32
