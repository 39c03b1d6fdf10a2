/*
 * Answers through the collection's feature hooks. A valid set stores the command and its value,
 * and later reads of report 0x0E return them until the next command. Battery commands take values
 * from the battery queue in order and keep the last one.
 */
#include "tests/sim/vaxee_responder.h"

SimVaxeeMouse::SimVaxeeMouse(SimCollection& collection) : collection_(collection) {
    collection.onSetFeature = [this](const Bytes& r) {
        if (r.size() < 5 || r[0] != 0x0E || r[1] != 0xA5 || r[3] != 0x01 || r[4] != 0x01) return false;
        command_ = r[2];
        echo_ = true;
        if (command_ == 0x0B) {
            value_ = battery.front();
            if (battery.size() > 1) battery.pop_front();
            if (garbledBatteryAnswers > 0) {
                --garbledBatteryAnswers;
                echo_ = false;
            }
        } else if (command_ == 0x10) {
            value_ = charging;
            echo_ = answersCharging;
        }
        return true;
    };
    collection.onGetFeature = [this](uint8_t id, Bytes& r) {
        // Reads fail until a valid command has come; a wrong echo puts 0 in byte 2.
        if (id != 0x0E || command_ == 0 || r.size() < 6) return false;
        r[1] = 0xA5;
        r[2] = echo_ ? command_ : 0;
        r[4] = 0x01;
        r[5] = value_;
        return true;
    };
}

int SimVaxeeMouse::commands(uint8_t cmd) const {
    int n = 0;
    for (const Bytes& b : collection_.sent(SimRequest::SetFeature)) n += b.size() > 2 && b[2] == cmd;
    return n;
}
