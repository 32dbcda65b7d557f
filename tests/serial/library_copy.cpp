/*
 * Loads a private copy of the link library from a fresh temporary folder and fills a table of its
 * entry points by name. The constructor never throws on a failed step but leaves the handle null
 * and a text in error_, so callers check ok() before using the table. Ports files are written into
 * the same folder, which goes away with the object.
 */
#include "library_copy.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

namespace tarvex::test {

namespace fs = std::filesystem;

LibraryCopy::LibraryCopy() {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/tarvex-serial-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        error_ = "mkdtemp failed";
        return;
    }
    folder_ = tmpl;
    std::error_code ec;
    fs::copy_file(fs::path(TARVEX_BINARY_DIR) / "bin" / "libTarvexDll.so", fs::path(folder_) / "libTarvexDll.so", ec);
    if (ec) {
        error_ = "copy: " + ec.message();
        return;
    }
    handle_ = ::dlopen((folder_ + "/libTarvexDll.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = ::dlerror();
        return;
    }
// Each use looks up one symbol, ACK as "Tarvex_ACK" for instance, and missing names pile up in
// error_ so that one run reports them all.
#define TARVEX_FN(name)                                                                                   \
    api_.name = reinterpret_cast<decltype(api_.name)>(::dlsym(handle_, "Tarvex_" #name));               \
    if (!api_.name) error_ += "missing Tarvex_" #name " ";
    TARVEX_FN(Init) TARVEX_FN(Done) TARVEX_FN(SetupEx) TARVEX_FN(Connect) TARVEX_FN(Disconnect)
    TARVEX_FN(ModemInit) TARVEX_FN(ModemDial) TARVEX_FN(ModemHangUp) TARVEX_FN(ModemATCmd)
    TARVEX_FN(ModemEcho) TARVEX_FN(ACK) TARVEX_FN(NAK) TARVEX_FN(BELL) TARVEX_FN(ESC_9)
    TARVEX_FN(GetVersion) TARVEX_FN(ESC_C) TARVEX_FN(ESC_J) TARVEX_FN(ESC_L) TARVEX_FN(ESC_U)
    TARVEX_FN(ESC_Y) TARVEX_FN(ESC_Z) TARVEX_FN(POLL) TARVEX_FN(DelayEx) TARVEX_FN(LastError)
#undef TARVEX_FN
    if (!error_.empty()) {
        ::dlclose(handle_);
        // A null handle makes ok() false and keeps the destructor from closing the library twice.
        handle_ = nullptr;
    }
}

LibraryCopy::~LibraryCopy() {
    if (handle_) ::dlclose(handle_);
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

// The old text is replaced whole, and the stream closes on return, so the next library call can
// read the new file.
void LibraryCopy::writePortsText(const std::string& text) {
    std::ofstream f(folder_ + "/TarvexDll.ini", std::ios::trunc);
    f << text;
}

void LibraryCopy::writePorts(const std::map<int, std::string>& ports) {
    std::string text = "[Ports]\n";
    for (const auto& [n, path] : ports) text += "COM" + std::to_string(n) + "=" + path + "\n";
    writePortsText(text);
}

std::string versionOf(const LinkApi& api, TarvexContext* ctx, char letter, int* status) {
    char buf[TARVEX_TEXT_ROOM] = {};
    // Goes in as the room, less one byte, and comes back as the text's length.
    uint8_t len = sizeof buf - 1;
    const int r = api.GetVersion(ctx, letter, buf, &len);
    if (status) *status = r;
    if (r != TARVEX_OK) return {};
    return std::string(buf, len);
}

}  // namespace tarvex::test
