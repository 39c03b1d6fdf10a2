/*
 * Builds the device sides of Ajazz mice on the simulated HID bus: a status-report builder and an
 * exchange device for one chip, and two responders that add a collection to the bus and attach
 * callbacks answering the program's requests. The responders keep a reference to their collection
 * and capture this in the callbacks, so they cannot be copied and must outlive the use of the
 * collection.
 */
#include "tests/sim/ajazz_mice.h"

#include <algorithm>
#include <numeric>

Bytes ajazzStatusReport(std::string_view model, uint8_t charging, uint8_t level, uint8_t linked) {
    Bytes data(32, 0);
    data[0] = 0x10;
    std::copy_n(model.begin(), std::min<size_t>(model.size(), 4), data.begin() + 4);
    data[12] = charging;
    data[13] = level;
    data[14] = linked;
    // The sum is taken before the leading 0x00 is inserted, so afterwards it sits at index 32 and
    // covers indices 5-31. Model text past 4 characters is dropped, and only the low byte of the
    // sum is kept.
    data[31] = static_cast<uint8_t>(std::accumulate(data.begin() + 4, data.begin() + 31, 0u));
    data.insert(data.begin(), 0x00);  // no report ids: the report starts with id 0
    return data;
}

std::unique_ptr<SimExchangeDevice> addAjazzStatusMouse(SimBus& bus, uint16_t vid, uint16_t pid, const Bytes& answer) {
    return std::make_unique<SimExchangeDevice>(bus, simHidPath(vid, pid, 2), vid, pid, 0xFF02, 0x0002, 33, 33,
                                               Bytes{0x00, 0x10}, answer, 33);
}

SimAjazzAjMouse::SimAjazzAjMouse(SimBus& bus, uint16_t pid, const Bytes& answer_, std::wstring product)
    : collection(bus.add(simHidPath(0x3151, pid, 2, 3), 0x3151, pid, 0xFFFF, 0x0002, 0, 0, 65)), answer(answer_) {
    collection.product = std::move(product);
    collection.onSetFeature = [this](const Bytes& request) {
        // Any SetFeature starting 00 F7 arms report 5 for good; every SetFeature is accepted.
        asked = asked || (request.size() > 1 && request[0] == 0x00 && request[1] == 0xF7);
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& report) {
        if (id != 0x05 || !asked) return false;
        // At most report.size()-1 bytes are copied after the id byte; the rest of the report is
        // left as it was.
        std::copy_n(answer.begin(), std::min(answer.size(), report.size() - 1), report.begin() + 1);
        return true;
    };
}

SimAjazz139Mouse::SimAjazz139Mouse(SimBus& bus, uint16_t vid, uint8_t level_, uint8_t charging_, bool first,
                                   int instance)
    : collection(bus.add(simHidPath(vid, 0x2255, 1, 0, instance), vid, 0x2255, 0xFF01, 0x0010, 65, 65, 0)),
      level(level_),
      charging(charging_),
      answersFirstForm(first) {
    collection.onWrite = [this](const Bytes& written) {
        const bool firstForm = written.size() >= 6 && Bytes(written.begin(), written.begin() + 6) ==
                                                           Bytes{0x00, 0x55, 0x30, 0xA5, 0x2E, 0x2E};
        const bool secondForm = written.size() >= 8 && Bytes(written.begin(), written.begin() + 8) ==
                                                            Bytes{0x00, 0x55, 0x30, 0xA5, 0x0B, 0x2E, 0x01, 0x01};
        // The longer second form is always answered; the first form only when answersFirstForm is
        // set.
        if (!secondForm && !(firstForm && answersFirstForm)) return;
        Bytes reply(10, 0);
        reply[0] = 0xAA;
        reply[1] = 0x30;
        reply[8] = level;
        reply[9] = charging;
        // The reply comes 5 ms after the write.
        collection.queueInput(reply, 5);
    };
}
