// What the window layer's shared library offers its users (the host and the plug-ins): only what
// is marked TARVEX_UI_API. The static code it carries (core, ops) stays inside, so that no other
// module binds to this copy of it and the program's own copy is the only one it sees.
#pragma once

#if defined(_WIN32)
#if defined(TARVEX_UI_BUILDING)
#define TARVEX_UI_API __declspec(dllexport)
#else
#define TARVEX_UI_API __declspec(dllimport)
#endif
#else
#define TARVEX_UI_API __attribute__((visibility("default")))
#endif
