/*
 * Builds 62-byte request reports with id 6, keeping at most 61 command bytes.
 */
#include "drivers/vendor_page_ff13.h"

#include <algorithm>

Bytes VendorPageFF13Protocol::request(std::initializer_list<uint8_t> command) {
    Bytes report(kReportLength, 0);
    report[0] = kRequestId;
    std::copy_n(command.begin(), std::min(command.size(), kReportLength - 1), report.begin() + 1);
    return report;
}
