#pragma once
// The texts of the request window, apart from the window: the preview, when
// Send may be pressed, the status line for each reply, and the clipboard's
// line ends. Every text the user reads is translated here.
#include "support/request_sending.h"
#include "support/support_request.h"

#include <string>

// The four preview lines joined by CR LF, as the request will be sent.
std::wstring buildPreviewText(const SupportRequest& request);

// Send is possible while nothing is being sent, a device row is selected and
// the model has at least two characters.
bool canSend(bool sending, int selectedRow, const std::wstring& model);

// The status line for a send's result.
std::wstring statusTextFor(const RequestSendResult& result);

// Every LF as CR LF.
std::wstring toCrlf(const std::wstring& text);

// The intro above the fields, naming the maker's public request list.
std::wstring requestIntroText();
// What a failed connection (or a send that could not start) says.
std::wstring connectionErrorText();
