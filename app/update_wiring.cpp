#include "app/update_wiring.h"

#include "state/settings.h"

namespace {

// The tried version is at most four parts of six digits; a longer stored text
// cannot equal it, so reading it as "not stored" changes nothing.
constexpr DWORD kVeskUpdateTriedBytes = 256;

}  // namespace

UpdateSettings updateSettingsFromStore() {
    UpdateSettings settings;
    settings.autoUpdateEnabled = isAutoUpdateEnabled;
    settings.autostartEnabled = isAutostartEnabled;
    settings.triedVersion = []() -> std::optional<std::wstring> {
        std::wstring version;
        if (!readSettingString(kVeskUpdateTried, kVeskUpdateTriedBytes, version)) return std::nullopt;
        return version;
    };
    settings.tries = []() -> std::optional<DWORD> {
        DWORD tries = kVeskUpdateTriesDefault;
        if (!readSettingDword(kVeskUpdateTries, tries)) return std::nullopt;
        return tries;
    };
    settings.recordAttempt = [](const std::wstring& version, DWORD tries) {
        writeSettingString(kVeskUpdateTried, version);
        writeSettingDword(kVeskUpdateTries, tries);
    };
    return settings;
}
