/*
 * Keeps the program's fixed texts under numbers and gives them out as QString. HostText looks a
 * number up in one shared map, and BaudText computes a number of that same map from a baud code,
 * so the speed texts must stay in unbroken order.
 */
#include "string_table.h"

#include "core/terminal_params.h"

#include <map>

namespace host {

namespace {
// The map is built on the first call and shared by later ones; it is const, so lookups cannot
// change it.
const std::map<int, const char*>& table() {
    static const std::map<int, const char*> t = {
        {4, "Set date and time..."},
        {98, "Save Poll Data File..."}, {99, "Poll Data File(*.dat)"},
        {100, "Jan"}, {101, "Feb"}, {102, "Mar"}, {103, "Apr"}, {104, "May"}, {105, "Jun"},
        {106, "Jul"}, {107, "Aug"}, {108, "Sep"}, {109, "Oct"}, {110, "Nov"}, {111, "Dec"},
        {112, "300 bps"}, {113, "600 bps"}, {114, "1200 bps"}, {115, "2400 bps"},
        {116, "4800 bps"}, {117, "9600 bps"}, {118, "19200 bps"}, {119, "38400 bps"},
        {120, "57600 bps"},
        {121, "Send"}, {122, "Recv"}, {123, "Info"},
        {124, "<OK>"}, {125, "<EOT>"}, {126, "<EOF>"}, {127, "<ACK>"}, {128, "<NAK>"},
        {129, "<YES>"}, {130, "<NO>"}, {131, "<USE>"}, {132, "<NONE>"}, {133, "<ERROR>"},
        {134, "<LENGTH>"}, {135, "<TIMEOUT>"},
        {136, "<STOPPED>"}, {137, "Not supported"},
        {138, "Run "}, {139, "Reset "}, {140, "Polling"},
        {141, "Delete "}, {142, "DnLoad "}, {143, "UpLoad "},
        {144, "Welcome"}, {145, "Connect"},
        {147, "Sure ?"}, {148, "Exit"},
        {150, "Name exists already, use another name, Please!"}, {151, "Name..."},
        {153, "is in <USE>"}, {154, "File create"}, {155, "File read"}, {156, "File write"},
        {157, "Overwrite..."}, {158, "Not enough free disk space."}, {159, "Error"},
        {160, "Bytes"},
        {167, "?:\\Terminal"}, {168, " of "}, {169, "Deleting..."},
        {171, "Downloading..."}, {172, "Uploading..."}, {173, "Abort ?"},
    };
    return t;
}
}  // namespace

// A number without a text, such as 146, gives an empty string and no error. The texts are read as
// Latin-1.
QString HostText(int id) {
    const auto& t = table();
    const auto it = t.find(id);
    return it == t.end() ? QString() : QString::fromLatin1(it->second);
}

// The code's value is an offset from 110: 2 gives 112, "300 bps", and 7 gives 117, "9600 bps".
// Zero must be caught first, since 110 itself is "Nov".
QString BaudText(char code) {
    const int v = core::BaudCodeValue(code);
    return v == 0 ? QString() : HostText(110 + v);
}

}  // namespace host
