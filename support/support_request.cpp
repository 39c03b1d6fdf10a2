/*
 * Turns the support window's fields into the request that is previewed and sent, and reads the
 * service's reply. composeSupportRequestFrom trims and cuts name and model, maps the list row to a
 * type word, and puts the user's notes above a summary built from the Windows build and the picked
 * device. buildRequestJson then writes those four texts as UTF-8 JSON. On the way back,
 * extractErrorMessage, isAlreadySent and shouldRetryWithAppUser search the raw reply text for
 * substrings rather than parsing JSON.
 */
#include "support/support_request.h"

#include "devices/display_name.h"
#include "devices/utf8.h"
#include "drivers/toolkit.h"

#include <cwctype>

namespace {

// With the three dots appended, a cut note comes to 497 + 3 = 500 units, the notes limit; when
// cutUnits backs off a surrogate it comes to 499.
constexpr size_t kNotesKeptBeforeEllipsis = 497;
// A byte count, not a character count: the buffer in readWindowsBuild holds 64 / 2 = 32 UTF-16
// units, terminator included.
constexpr DWORD kBuildBufferBytes = 64;

// The first limit units, one fewer when the last kept one opens a pair.
std::wstring cutUnits(const std::wstring& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t keep = limit;
    // Example: with limit 4 and a high surrogate at index 3, three units are kept, so the pair is
    // dropped whole rather than split.
    if (keep > 0 && isHighSurrogate(text[keep - 1])) --keep;
    return text.substr(0, keep);
}

std::wstring idText(uint16_t vid, uint16_t pid) { return formatHex4(vid) + L":" + formatHex4(pid); }

}  // namespace

std::wstring requestTypeWord(int row) {
    // Compared unsigned, so "no selection" (-1) falls outside the list too.
    if (static_cast<unsigned>(row) >= std::size(kRequestDeviceTypeWords))
        row = static_cast<int>(RequestDeviceType::Other);
    return kRequestDeviceTypeWords[row];
}

std::wstring trimText(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::wstring trimAndCut(const std::wstring& text, size_t limit) { return cutUnits(trimText(text), limit); }

std::wstring composeSummary(const std::wstring& build, const std::optional<DeviceCandidate>& candidate) {
    std::wstring summary = L"[Sent from the Zorvane app, Windows build " + build + L"] ";
    // With no candidate the summary stops here, without IDs or interface lists.
    if (!candidate) return summary + L"Device not in the app's list.";
    summary += L"IDs " + idText(candidate->vid, candidate->pid) + L".";
    if (candidate->hidLines.empty()) {
        summary += L" No HID interface.";
    } else {
        summary += L" HID:";
        // A leading space, then ", " between lines, gives for example " HID: a, b.".
        for (size_t i = 0; i < candidate->hidLines.size(); ++i) summary += (i ? L", " : L" ") + candidate->hidLines[i];
        summary += L".";
    }
    if (!candidate->usbKinds.empty()) {
        summary += L" USB:";
        bool first = true;
        // usbKinds is a std::map, so kinds appear in key order; a count of 1 shows the kind alone,
        // and 3 adds " x3".
        for (const auto& [kind, count] : candidate->usbKinds) {
            summary += (first ? L" " : L", ") + kind;
            if (count >= 2) summary += L" x" + std::to_wstring(count);
            first = false;
        }
        summary += L".";
    }
    return summary;
}

std::wstring composeNotes(const std::wstring& userNotes, const std::wstring& summary) {
    const std::wstring trimmed = trimText(userNotes);
    // Empty or all-blank notes leave just the summary; otherwise the notes sit on their own line
    // above it.
    const std::wstring notes = trimmed.empty() ? summary : trimmed + L"\n" + summary;
    if (notes.size() <= kRequestNotesLimit) return notes;
    return cutUnits(notes, kNotesKeptBeforeEllipsis) + L"...";
}

SupportRequest composeSupportRequestFrom(const SupportRequestFields& fields,
                                         const std::optional<DeviceCandidate>& candidate, const std::wstring& build) {
    SupportRequest request;
    // Trimming runs before the cut, so leading blanks do not use up the 40 or 80 units.
    request.name = trimAndCut(fields.name, kRequestNameLimit);
    request.model = trimAndCut(fields.model, kRequestModelLimit);
    request.type = requestTypeWord(fields.typeRow);
    request.notes = composeNotes(fields.notes, composeSummary(build, candidate));
    return request;
}

std::wstring formatWindowsBuild(const std::optional<std::wstring>& build, std::optional<DWORD> ubr) {
    // Example: "22631" and 3880 give "22631.3880"; with neither value read the result is ".0".
    return build.value_or(L"") + L"." + std::to_wstring(ubr.value_or(0));
}

std::wstring readWindowsBuild() {
    constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    std::optional<std::wstring> build;
    wchar_t buffer[kBuildBufferBytes / sizeof(wchar_t)] = {};
    // RegGetValueW takes and returns a size in bytes, hence sizeof rather than an element count.
    DWORD bytes = sizeof buffer;
    // A value too long for the buffer fails too; its contents are then not read.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"CurrentBuild", RRF_RT_REG_SZ, nullptr, buffer, &bytes) ==
        ERROR_SUCCESS)
        build = std::wstring(buffer, wcsnlen(buffer, std::size(buffer)));
    std::optional<DWORD> ubr;
    DWORD value = 0;
    // Reset because the first call overwrote bytes with the string's size.
    bytes = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"UBR", RRF_RT_REG_DWORD, nullptr, &value, &bytes) == ERROR_SUCCESS)
        ubr = value;
    return formatWindowsBuild(build, ubr);
}

std::string toJsonStringLiteral(const std::wstring& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    // Escaping works on UTF-8 bytes; every byte of a multibyte sequence is 0x80 or above, so it
    // falls to the default branch and is copied unchanged.
    for (const char ch : wideToUtf8(text)) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            // Carriage returns are dropped, so CRLF line ends in the notes arrive as a plain \n.
            case '\r': break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

std::string buildRequestJson(const SupportRequest& request) {
    std::string body = "{";
    // The name member carries its own trailing comma, so leaving it out keeps the other commas
    // right; model, type and notes are written even when empty.
    if (!request.name.empty()) body += "\"name\":" + toJsonStringLiteral(request.name) + ",";
    body += "\"model\":" + toJsonStringLiteral(request.model);
    body += ",\"type\":" + toJsonStringLiteral(request.type);
    body += ",\"notes\":" + toJsonStringLiteral(request.notes);
    return body + "}";
}

std::wstring extractErrorMessage(const std::string& reply) {
    // The first "error" anywhere in the text counts, followed by the first colon and the first
    // quote after it.
    const size_t member = reply.find("\"error\"");
    if (member == std::string::npos) return L"";
    const size_t colon = reply.find(':', member);
    if (colon == std::string::npos) return L"";
    const size_t open = reply.find('"', colon + 1);
    if (open == std::string::npos) return L"";
    std::string text;
    // Reads up to the next unescaped quote or to the reply's end, whichever comes first.
    for (size_t i = open + 1; i < reply.size() && reply[i] != '"'; ++i) {
        // The backslash is skipped and the next byte kept as it is, so \" does not end the text
        // and \n becomes a plain n.
        if (reply[i] == '\\' && i + 1 < reply.size()) ++i;
        text += reply[i];
    }
    // The service's words go on screen as they come: NULs, line breaks and
    // other controls are dropped like those in a device's name.
    return cleanDisplayName(utf8ToWide(text));
}

// Only this exact spelling matches; "repeat": true with a space is not found.
bool isAlreadySent(const std::string& reply) { return reply.find("\"repeat\":true") != std::string::npos; }

bool shouldRetryWithAppUser(int status, const std::wstring& name, const std::string& reply) {
    // The error text is upper-cased first, so "Name is required" and "invalid name" both match; a
    // request that already has a name always returns false.
    return status == 400 && name.empty() && toUpperCopy(extractErrorMessage(reply)).find(L"NAME") != std::wstring::npos;
}
