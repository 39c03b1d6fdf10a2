// The program's import table: every DLL in it loads before wWinMain, so the
// first icon waits for each one; the DLLs only later features use are bound at
// their first call instead.
#include "tests/sim/scratch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Lower-case names of the DLLs a PE image imports; empty when it cannot be read.
std::set<std::string> importedDlls(const std::wstring& path) {
    // A missing or unreadable file yields no bytes, so every bounds check below fails and the set
    // stays empty.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // True when [offset, offset + size) lies inside the file. Size is checked against the bytes
    // left, so a huge offset cannot wrap: with 100 bytes, offset 90 and size 20 fail because 20 >
    // 10.
    const auto at = [&](size_t offset, size_t size) { return offset <= file.size() && size <= file.size() - offset; };
    if (!at(0, sizeof(IMAGE_DOS_HEADER))) return names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
    if (!at(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS64))) return names;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(file.data() + dos->e_lfanew);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    // Maps an RVA through the section whose raw data spans it: RVA 0x2010 in a section at 0x2000
    // stored at file offset 0x800 gives 0x810. An RVA in no section gives file.size(), which every
    // later at() check rejects.
    const auto fileOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return file.size();
    };
    size_t entry = fileOffset(nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    // Descriptors are read until one with a zero Name ends the table, or until one would run past
    // the file.
    for (; at(entry, sizeof(IMAGE_IMPORT_DESCRIPTOR)); entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(file.data() + entry);
        if (descriptor->Name == 0) break;
        const size_t name = fileOffset(descriptor->Name);
        if (!at(name, 1)) break;
        // strnlen is bounded by the bytes left, so an unterminated name stops at the file's end.
        std::string text(file.data() + name, strnlen(file.data() + name, file.size() - name));
        // Lower-cased so the names below match whatever case the table uses.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(text);
    }
    return names;
}

TEST(StartImports, TheProgramImportsOnlyWhatTheFirstIconNeeds) {
    const std::set<std::string> imports = importedDlls(testExecutableFolder() + L"\\..\\Zorvane.exe");
    // An empty set means the file was not read; requiring two core DLLs keeps that case from
    // passing the checks below.
    ASSERT_TRUE(imports.count("kernel32.dll") && imports.count("shell32.dll")) << "Zorvane.exe not read";
    for (const char* late : {"winhttp.dll", "bcrypt.dll", "ws2_32.dll", "ole32.dll", "oleaut32.dll", "combase.dll",
                             "api-ms-win-core-winrt-l1-1-0.dll", "api-ms-win-core-winrt-string-l1-1-0.dll"})
        EXPECT_EQ(imports.count(late), 0u) << late;
}

}  // namespace
