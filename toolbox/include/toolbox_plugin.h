// What a ToolBox plug-in is, as the host and every plug-in agree on it.
//
// A plug-in is a shared library in the folder "ToolBox" beside the program, exporting these
// C functions (default visibility, unmangled names):
//
//   const char* ToolBoxText(int id);
//       id 1: the signature, "Tarvex Comm Manager" followed by a newline;
//       id 2: the model names separated by TAB, then a newline, then a one-line description
//             ("&&" shows as "&").
//       Any other id, or a text the plug-in does not carry: nullptr. The text stays valid while
//       the library is loaded; the host copies it before unloading.
//
//   const unsigned char* ToolBoxIcon(int id, int* size);
//       id 101: the plug-in's icon as PNG bytes, their count in *size; drawn 32 by 32 pixels.
//       Anything else: nullptr.
//
//   int ToolBox(QWidget* mainWindow, TarvexContext* link, core::LocationRecord* location,
//               int32_t reserved);
//       The entry point, looked up only when the operator starts the plug-in. The host passes
//       its main window (hidden and disabled meanwhile; its controls 1000, 1004 and 1005 are
//       reached through ui::Dialog::control), its connected link context, the live current
//       location record and 0. It returns when the plug-in's window closes: non-zero when the
//       plug-in tidied up after itself. The host ignores the result.
//
// The host reads the texts and the icon without calling ToolBox; those two functions must do
// nothing but hand out constant data. A library lacking the icon, the exact signature (case
// counts) or a non-empty model part is not a plug-in. Libraries are loaded only while they are
// read, drawn or called, so a plug-in keeps no state between calls.
#pragma once

#include <cstdint>

class QWidget;
struct TarvexContext;
namespace core {
struct LocationRecord;
}

#if defined(_WIN32)
#define TARVEX_TOOLBOX_EXPORT extern "C" __declspec(dllexport)
#else
#define TARVEX_TOOLBOX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace toolbox {

inline constexpr int kTextSignature = 1;
inline constexpr int kTextModels = 2;
inline constexpr int kIconId = 101;

inline constexpr char kSignature[] = "Tarvex Comm Manager";
// How much of each text the host reads.
inline constexpr int kSignatureRead = 61;
inline constexpr int kModelsRead = 509;

inline constexpr char kTextFunction[] = "ToolBoxText";
inline constexpr char kIconFunction[] = "ToolBoxIcon";
inline constexpr char kEntryFunction[] = "ToolBox";

using TextFunction = const char* (*)(int id);
using IconFunction = const unsigned char* (*)(int id, int* size);
using EntryFunction = int (*)(QWidget* mainWindow, TarvexContext* link,
                              core::LocationRecord* location, std::int32_t reserved);

}  // namespace toolbox
