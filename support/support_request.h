#pragma once
// What a support request carries and how it is put together: the user's
// fields cut to their limits, the generated summary of the picked device,
// the JSON body, and what is read back from the service's reply. Pure
// functions, apart from readWindowsBuild.
#include "devices/device_properties.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One VID:PID the user may pick in the request window. An ordinary value.
struct DeviceCandidate {
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::wstring name;                               // "Unknown device" when nothing named it
    std::vector<std::wstring> hidLines;              // one per HID collection of this VID:PID
    std::map<std::wstring, int32_t> usbKinds;        // as UsbDeviceInfo::interfaceKinds
    bool hasVendorInterface = false;                 // usage page 0xFF00 or above
    bool isMouse = false;                            // page 1, usage 2
    bool isKeyboard = false;                         // page 1, usage 6
    bool isController = false;                       // page 1, usage 4 or 5
    bool isAudio = false;                            // page 0x0B, or a USB kind starting with "MEDIA"
};

// The rows of the type list; the words are sent untranslated.
enum class RequestDeviceType { Mouse = 0, Keyboard = 1, Headset = 2, Controller = 3, Other = 4 };
inline constexpr const wchar_t* kRequestDeviceTypeWords[] = {L"mouse", L"keyboard", L"headset", L"controller",
                                                             L"other"};
// The type word of a list row; a row outside the list (none selected) is "other".
std::wstring requestTypeWord(int row);

struct SupportRequest {
    std::wstring name;   // trimmed, at most 40 units; may be empty
    std::wstring model;  // trimmed, at most 80 units
    std::wstring type;   // a RequestDeviceType word
    std::wstring notes;  // user notes and the device summary, at most 500 units
    bool operator==(const SupportRequest&) const = default;
};

inline constexpr size_t kRequestNameLimit = 40;
inline constexpr size_t kRequestModelLimit = 80;
inline constexpr size_t kRequestNotesLimit = 500;

// The window's fields as the user left them (untrimmed).
struct SupportRequestFields {
    std::wstring name;
    std::wstring model;
    int typeRow = -1;  // CB_GETCURSEL of the type list
    std::wstring notes;
};

// Leading and trailing iswspace removed.
std::wstring trimText(const std::wstring& text);
// The trimmed text cut to at most limit UTF-16 units; a cut that would split
// a surrogate pair happens one unit earlier.
std::wstring trimAndCut(const std::wstring& text, size_t limit);

// "[Sent from the Zorvane app, Windows build X] IDs VVVV:PPPP. HID: .... USB: ...."
std::wstring composeSummary(const std::wstring& build, const std::optional<DeviceCandidate>& candidate);
// The user's notes (trimmed) above the summary, capped at 500 units (497 and "...").
std::wstring composeNotes(const std::wstring& userNotes, const std::wstring& summary);
// The request exactly as the preview shows it and Send sends it.
SupportRequest composeSupportRequestFrom(const SupportRequestFields& fields,
                                         const std::optional<DeviceCandidate>& candidate, const std::wstring& build);

// "CurrentBuild.UBR"; a missing build leaves the text before the dot empty,
// a missing UBR reads 0.
std::wstring formatWindowsBuild(const std::optional<std::wstring>& build, std::optional<DWORD> ubr);
std::wstring readWindowsBuild();

// A quoted JSON string in UTF-8: TAB, LF, quote and backslash escaped, CR
// dropped, other controls as \u00xx, everything else as it is.
std::string toJsonStringLiteral(const std::wstring& text);
// {"name":..,"model":..,"type":..,"notes":..} without white space; no name
// member when the name is empty.
std::string buildRequestJson(const SupportRequest& request);

// The text of the reply's first "error" member, with a backslash taking the
// next byte literally; "" when there is none.
std::wstring extractErrorMessage(const std::string& reply);
// The reply holds exactly "repeat":true.
bool isAlreadySent(const std::string& reply);
// A 400 that names the name field, to a request whose name was left empty.
bool shouldRetryWithAppUser(int status, const std::wstring& name, const std::string& reply);
inline constexpr wchar_t kAppUserName[] = L"App user";
