// Export macro of the Orvanta library.
//
// The library is built with ORVANTA_BUILDING defined, so its classes are exported; a host includes
// the same headers without it and imports them. ORVANTA_STATIC (set when the library is linked
// statically) leaves the macro empty. Elsewhere than on Windows the library is built with hidden
// visibility, and the macro makes the exported classes visible again.
#ifndef ORVANTA_OVEXPORT_H
#define ORVANTA_OVEXPORT_H

#if defined(ORVANTA_STATIC)
#define ORVANTA_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#if defined(ORVANTA_BUILDING)
#define ORVANTA_API __declspec(dllexport)
#else
#define ORVANTA_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define ORVANTA_API __attribute__((visibility("default")))
#else
#define ORVANTA_API
#endif

#endif
