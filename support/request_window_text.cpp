/*
 * Builds the request window's texts from a request or a send result alone, without touching any
 * control, so each one follows from its arguments. Texts that name the host put it inside the
 * translate key, so translations are keyed by the build's host.
 */
#include "support/request_window_text.h"

#include "i18n/translate.h"

namespace {

// The maker's host as the phrases name it: the build setting, never a test's
// endpoint, so the translations stay keyed by the same texts.
const std::wstring kMakerHost = ZV_MAKER_HOST;

// The translated label, a colon, and the value as given.
std::wstring labelled(const wchar_t* label, const std::wstring& value) { return translate(label) + L": " + value; }

}  // namespace

std::wstring buildPreviewText(const SupportRequest& request) {
    // Empty fields show a translated placeholder in place of a value.
    const std::wstring model = request.model.empty() ? translate(L"(type the device name)") : request.model;
    const std::wstring name =
        request.name.empty() ? translate(L"(not sent)") : request.name + L" " + translate(L"(kept private)");
    // The notes field gives CR LF; the body drops every CR, and so does the
    // preview, so it shows the lines exactly as they are sent.
    std::wstring notes;
    for (const wchar_t c : request.notes)
        if (c != L'\r') notes += c;
    // The notes go back to CR LF so the multiline preview edit breaks the lines.
    return labelled(L"Device", model) + L"\r\n" + labelled(L"Type", translate(request.type)) + L"\r\n" +
           labelled(L"Your name", name) + L"\r\n" + labelled(L"Notes", toCrlf(notes));
}

// A model of "A" gives false; "AB" with row 0 selected and nothing sending gives true.
bool canSend(bool sending, int selectedRow, const std::wstring& model) {
    return !sending && selectedRow >= 0 && model.size() >= 2;
}

std::wstring statusTextFor(const RequestSendResult& result) {
    // 0 means no answer was read. A 200 marked alreadySent gets its own text; any other 200 falls
    // through to the thank-you text of 201. A 400 shows the service's reason, or a generic hint
    // when the reason is empty. Any other code is shown as a number.
    switch (result.httpStatus) {
        case 0:
            return connectionErrorText();
        case 200:
            if (result.alreadySent)
                return translate(L"You already sent this device in the last 24 hours, so it's on the list. Thank you!");
            [[fallthrough]];
        case 201:
            return translateFormat(L"Thank you! Your request was sent. You can follow it at {page}.",
                                   {{L"page", kMakerHost + L"/tools/#requested"}});
        case 400:
            return translateFormat(
                L"The request was not accepted: {reason}",
                {{L"reason", result.reason.empty() ? translate(L"please check the fields.") : result.reason}});
        case 429:
            return translate(L"Too many requests from your network. Please try again in an hour.");
        default:
            return translateFormat(L"The site answered with an error ({code}). Please try again later.",
                                   {{L"code", std::to_wstring(result.httpStatus)}});
    }
}

std::wstring toCrlf(const std::wstring& text) {
    std::wstring out;
    // Reserves one extra character for every 16 as a guess at how many line breaks there are.
    out.reserve(text.size() + text.size() / 16);
    for (const wchar_t c : text) {
        // Every LF gets a CR before it, including one that already follows a CR.
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

std::wstring requestIntroText() {
    return translate(
        L"Is one of your devices not shown? Pick it below and send it to us. It goes on the public request list at " +
        kMakerHost + L"/tools, and we'll look into supporting it.");
}

std::wstring connectionErrorText() {
    return translate(L"Couldn't reach " + kMakerHost +
                     L". Check your connection, or use \"Copy full report\" and post it on GitHub.");
}
