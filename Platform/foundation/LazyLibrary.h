#pragma once
// A system library the program opens on its first use rather than at start, for a service the first
// window doesn't need. Its calls are a table of pointers, filled once from the library:
//
//   #define QR_CALLS(X) X(QRinput_new2) X(QRinput_free)
//   VELTO_LAZY_CALLS(QrCalls, QR_CALLS)
//   const QrCalls* qr = lazyCalls<QrCalls>("libqrencode.so.4");  // none when it can't be loaded
//   qr->QRinput_new2(0, QR_ECLEVEL_M);

namespace velto::platform {

namespace lazy {
// The library's handle (never closed: its calls may be in use until the end), or null.
void* open(const char* soname);
// The named call in `library`, or null.
void* symbol(void* library, const char* name);
}  // namespace lazy

#define VELTO_LAZY_MEMBER(name) decltype(&::name) name = nullptr;
#define VELTO_LAZY_BIND(name)                                                                                    \
    calls.name = reinterpret_cast<decltype(&::name)>(::velto::platform::lazy::symbol(library, #name));          \
    if (!calls.name) return false;
// A table type `Type` with one member per call named by `LIST`, and its `bind` from an open library.
#define VELTO_LAZY_CALLS(Type, LIST)                                                                             \
    struct Type {                                                                                                \
        LIST(VELTO_LAZY_MEMBER)                                                                                  \
        static bool bind(Type& calls, void* library) {                                                           \
            LIST(VELTO_LAZY_BIND)                                                                                \
            return true;                                                                                         \
        }                                                                                                        \
    };

// The calls of `soname`, bound on the first use and kept; none when the library or a call is missing.
// Safe from any thread.
template <class Calls>
const Calls* lazyCalls(const char* soname) {
    static const Calls* const calls = [soname]() -> const Calls* {
        void* library = lazy::open(soname);
        static Calls bound;
        return library && Calls::bind(bound, library) ? &bound : nullptr;
    }();
    return calls;
}

}  // namespace velto::platform
