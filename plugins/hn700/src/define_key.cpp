// Commands 4000 to 4003, "Define F1" to "Define F4": the key editor, then the definition sent
// to the selected terminal.
#include "define_key_dialog.h"
#include "hn700_window.h"
#include "ui/line_call.h"

#include "kit/list_kit.h"
#include "tarvex.h"
#include "ui/line_list.h"

namespace hn700 {

void Hn700Window::onDefineKey(int i) {
    QString line;
    if (kit::GetListSelection(terminalList(), &line, true) < 0 || line.isEmpty()) return;
    FunctionKeyRequest request{};
    request[0] = static_cast<std::uint8_t>(line.at(0).toLatin1());
    request[1] = 'F';
    // i counts from 0, so i = 2 asks for key '3'.
    request[2] = static_cast<std::uint8_t>('1' + i);
    request[3] = 15;
    restoreIfMinimised();
    int result;
    QByteArray text;
    {
        DefineKeyDialog dialog(request, this);
        result = dialog.exec();
        // Byte 19 is 0 after OK and after Cancel, so the C string ends inside the array. The copy
        // is needed because CompleteRequest() then overwrites these bytes with padding.
        text = QByteArray(reinterpret_cast<const char*>(request.data() + 4));
    }
    if (result != ui::IdOk) return;
    CompleteRequest(request, text.left(15));
    // Counts bytes 1 to 18: "F", the digit, the length character and 15 text bytes. The letter
    // travels as its own argument.
    std::uint8_t length = 18;
    const char letter = static_cast<char>(request[0]);
    const int status = ui::RunLineCall([&] { return Tarvex_DBG(link(), letter, request.data() + 1, &length); });
    Log(QString(QLatin1Char(letter)) + QStringLiteral(":\\ Define F") + QLatin1Char(char(request[2])),
        std::nullopt, status);
}

}  // namespace hn700
