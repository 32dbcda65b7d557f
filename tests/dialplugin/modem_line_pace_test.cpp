// The modem tool's call detection at its real pace, on a modem that never rings: each detection
// reads for 5000 ms and the next starts no sooner than 2000 ms after it ended. Real time (16 s),
// so labelled slow: CI runs it, the everyday suite runs the faster case in modem_line_test.
#include "modem_line_fixture.h"

namespace {

TEST_F(ModemLineWindow, DetectionOnASilentLineKeepsItsPace) {
    openLine();
    expectDetectionPace(DialTiming{}, 16500);
}

}  // namespace
