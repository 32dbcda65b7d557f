// The link library as a program finds it: a copy of libTarvexDll.so in a folder of the test's
// own, with the TarvexDll.ini beside it that maps COM numbers to devices. Each test process has
// its own copy, so tests that run side by side never share a ports file.
#pragma once

#include "tarvex.h"

#include <map>
#include <string>

namespace tarvex::test {

struct LinkApi {
#define TARVEX_FN(name) decltype(&::Tarvex_##name) name = nullptr;
    TARVEX_FN(Init) TARVEX_FN(Done) TARVEX_FN(SetupEx) TARVEX_FN(Connect) TARVEX_FN(Disconnect)
    TARVEX_FN(ModemInit) TARVEX_FN(ModemDial) TARVEX_FN(ModemHangUp) TARVEX_FN(ModemATCmd)
    TARVEX_FN(ModemEcho) TARVEX_FN(ACK) TARVEX_FN(NAK) TARVEX_FN(BELL) TARVEX_FN(ESC_9)
    TARVEX_FN(GetVersion) TARVEX_FN(ESC_C) TARVEX_FN(ESC_J) TARVEX_FN(ESC_L) TARVEX_FN(ESC_U)
    TARVEX_FN(ESC_Y) TARVEX_FN(ESC_Z) TARVEX_FN(POLL) TARVEX_FN(DelayEx) TARVEX_FN(LastError)
#undef TARVEX_FN
};

class LibraryCopy {
public:
    LibraryCopy();
    ~LibraryCopy();
    LibraryCopy(const LibraryCopy&) = delete;
    LibraryCopy& operator=(const LibraryCopy&) = delete;

    bool ok() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    const LinkApi& api() const { return api_; }
    const std::string& folder() const { return folder_; }

    // Rewrites TarvexDll.ini beside the copy: [Ports] with one COMn=path line per entry.
    void writePorts(const std::map<int, std::string>& ports);
    void writePortsText(const std::string& text);

private:
    std::string folder_;
    void* handle_ = nullptr;
    LinkApi api_;
    std::string error_;
};

// The version text of the terminal at letter, or "" with the status in *status.
std::string versionOf(const LinkApi& api, TarvexContext* ctx, char letter, int* status = nullptr);

}  // namespace tarvex::test
