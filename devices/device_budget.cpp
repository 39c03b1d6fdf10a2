/*
 * Keeps per-device time accounts for the scan running on this thread. ScanBudgetsScope puts a
 * shared DeviceBudgets in force through t_current; the free functions and DeviceWait reach it only
 * through that pointer and cut nothing when it is null. A DeviceWait brackets a wait with begin
 * and end on the charged account.
 */
#include "devices/device_budget.h"

#include "devices/win32_api.h"

#include <algorithm>

namespace {

// Set by the newest ScanBudgetsScope; cleared when the last copy of it in force goes.
thread_local DeviceBudgets* t_current = nullptr;

// A wait cut short is cancelled, and the cancellation takes its moment too.
constexpr uint32_t kCancelMs = 1;

}  // namespace

DeviceKey DeviceBudgets::chargedKey(DeviceKey key) const {
    // A slot draws on its own account only once marked present: slot 3 of device 7 is charged to
    // {7,0} until markPresent({7,3}).
    if (key.slot == 0) return key;
    auto it = accounts_.find(key);
    return it != accounts_.end() && it->second.present ? key : key.owner();
}

uint32_t DeviceBudgets::leftMs(DeviceKey key) const {
    // An answered key is uncut even while it is a slot still charged to its receiver.
    if (answered(key)) return kUncutMs;
    key = chargedKey(key);
    auto it = accounts_.find(key);
    if (it == accounts_.end()) return kDeviceReadBudgetMs;
    const Account& a = it->second;
    if (a.answered) return kUncutMs;
    uint64_t spent = a.spentMs;
    // An open wait counts up to now: spent 200, open since 1000, now 1300, limit 500 gives 0.
    if (a.depth > 0) spent += win32().GetTickCount64() - a.openSince;
    return spent >= a.limitMs ? 0 : static_cast<uint32_t>(a.limitMs - spent);
}

bool DeviceBudgets::answered(DeviceKey key) const {
    auto it = accounts_.find(key);
    return it != accounts_.end() && it->second.answered;
}

void DeviceBudgets::markAnswered(DeviceKey key) {
    Account& a = accounts_[key];
    a.answered = true;
    a.present = true;
}

void DeviceBudgets::markPresent(DeviceKey key) {
    if (key.slot != 0) accounts_[key].present = true;
}

void DeviceBudgets::allowWindow(DeviceKey key, uint32_t windowMs) {
    Account& a = accounts_[key];
    // A smaller window never lowers a limit already raised.
    a.limitMs = std::max(a.limitMs, windowMs);
}

void DeviceBudgets::begin(DeviceKey key) {
    Account& a = accounts_[key];
    if (a.depth++ == 0) a.openSince = win32().GetTickCount64();
}

void DeviceBudgets::end(DeviceKey key) {
    Account& a = accounts_[key];
    // An unmatched end is ignored; only the outermost end adds the elapsed time.
    if (a.depth == 0 || --a.depth > 0) return;
    a.spentMs += win32().GetTickCount64() - a.openSince;
}

DeviceBudgets* scanBudgets() { return t_current; }

ScanBudgetsScope::ScanBudgetsScope() : budgets_(std::make_shared<DeviceBudgets>()) { t_current = budgets_.get(); }

// A context that takes another's scan while its own was in force puts the
// taken one in force.
ScanBudgetsScope& ScanBudgetsScope::operator=(const ScanBudgetsScope& other) {
    if (this != &other) {
        auto kept = other.budgets_;
        const bool inForce = budgets_ && t_current == budgets_.get();
        release();
        budgets_ = std::move(kept);
        if (inForce && budgets_) t_current = budgets_.get();
    }
    return *this;
}

ScanBudgetsScope& ScanBudgetsScope::operator=(ScanBudgetsScope&& other) noexcept {
    if (this != &other) {
        const bool inForce = budgets_ && t_current == budgets_.get();
        release();
        budgets_ = std::move(other.budgets_);
        if (inForce && budgets_) t_current = budgets_.get();
    }
    return *this;
}

ScanBudgetsScope::~ScanBudgetsScope() { release(); }

void ScanBudgetsScope::release() {
    // Clears t_current only when this is the last copy and still in force, so a newer scope's
    // pointer is left alone.
    if (budgets_ && budgets_.use_count() == 1 && t_current == budgets_.get()) t_current = nullptr;
    budgets_.reset();
}

uint32_t deviceTimeLeft(DeviceKey key) { return t_current ? t_current->leftMs(key) : kUncutMs; }

void deviceAnswered(DeviceKey key) {
    if (t_current) t_current->markAnswered(key);
}

void devicePresent(DeviceKey key) {
    if (t_current) t_current->markPresent(key);
}

void allowDeviceWindow(DeviceKey key, uint32_t windowMs) {
    if (t_current) t_current->allowWindow(key, windowMs);
}

int32_t cutToDevice(DeviceKey key, int32_t timeoutMs) {
    const uint32_t left = deviceTimeLeft(key);
    if (timeoutMs <= 0 || left == kUncutMs) return timeoutMs;
    // One millisecond is kept back for the cancel: 50 left and 200 asked gives 49; 1 or 0 left
    // gives 0.
    const uint32_t room = left > kCancelMs ? left - kCancelMs : 0;
    return static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(timeoutMs), room));
}

DeviceWait::DeviceWait(DeviceKey key) : budgets_(t_current), key_(key) {
    // A slot that shows it is there during the wait still ends the account
    // the wait began on.
    if (budgets_) key_ = budgets_->chargedKey(key);
    if (budgets_) budgets_->begin(key_);
}

DeviceWait::~DeviceWait() {
    // The scan may have ended inside the wait (never in practice); charge only
    // the account this wait opened.
    if (budgets_ && budgets_ == t_current) budgets_->end(key_);
}

bool pauseForDevice(DeviceKey key, uint32_t ms) {
    DeviceWait wait(key);
    const uint32_t left = deviceTimeLeft(key);
    // With nothing left there is no sleep, and the caller learns it from false.
    if (left == 0) return false;
    win32().Sleep(std::min(ms, left));
    return true;
}
