// Handle<T, Release>: sole ownership of a C library's object, given back with `Release` when the
// handle goes or is reset. The one RAII style for C handles of the program (GObject references,
// GLib values, libcurl handles, D-Bus messages): each names its release function once, in an
// alias beside the code that uses it, and no type writes a deleter or a destructor of its own.
//
//   using CurlEasy = Handle<CURL, curl_easy_cleanup>;
//   CurlEasy easy(curl_easy_init());   // released when `easy` goes
//
// A null handle releases nothing. Handles move and never copy; for a shared reference take a new
// one from the library (g_object_ref) into a handle of its own.
//
// Thread rules: those of the object held; the handle itself is a plain value.
#pragma once

#include <memory>

namespace qv {

template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* object) const {
    Release(object);
  }
};

// T may be incomplete or void (libcurl's CURL is a void alias).
template <class T, auto Release>
using Handle = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace qv
