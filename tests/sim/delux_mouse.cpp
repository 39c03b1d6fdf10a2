/*
 * Simulates a mouse's feature exchange: a set of report 0C 01 20 records its sequence byte, and a
 * later get of 0x0C returns a canned answer with that byte at offset 1.
 */
#include "tests/sim/delux_mouse.h"

#include <algorithm>

SimDeluxMouse::SimDeluxMouse(SimBus& bus, uint16_t pid, std::vector<Bytes> answers_, int collectionNumber)
    : collection(bus.add(simHidPath(0x248A, pid, 1, collectionNumber), 0x248A, pid, 0xFF00, 0x0001, 0, 0, 65)),
      answers(std::move(answers_)) {
    collection.onSetFeature = [this](const Bytes& request) {
        // Any other set request is refused.
        if (request.size() < 5 || request[0] != 0x0C || request[1] != 0x01 || request[2] != 0x20) return false;
        sequences.push_back(request[4]);
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& report) {
        if (id != 0x0C || silent || answers.empty() || sequences.empty()) return false;
        // The nth set gets the nth answer and later sets reuse the last: three answers and five
        // sets give index 2.
        const Bytes& answer = answers[std::min(sequences.size(), answers.size()) - 1];
        std::copy_n(answer.begin(), std::min(answer.size(), report.size()), report.begin());
        report[1] = sequences.back();
        return true;
    };
}

Bytes SimDeluxMouse::status(uint8_t linked, uint8_t level, uint8_t chargeState) {
    Bytes r(20, 0);
    r[0] = 0x0C;
    r[2] = 0x20;
    r[6] = linked;
    r[18] = level;
    r[19] = chargeState;
    return r;
}
