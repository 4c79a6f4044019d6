// The GLib and WebKit handles of the window shell, in the program's one handle style
// (util/handle.h).
#pragma once

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include "util/handle.h"

namespace qv {

// A GObject reference of ours (GInputStream, WebKitURISchemeResponse, GdkPixbuf, …).
template <class T>
using GObjectPtr = Handle<T, g_object_unref>;
using GCharPtr = Handle<char, g_free>;
using GErrorPtr = Handle<GError, g_error_free>;
using GUriPtr = Handle<GUri, g_uri_unref>;
using GBytesPtr = Handle<GBytes, g_bytes_unref>;
// A full GVariant reference of ours. WebKit's script calls only read the arguments they are
// handed and take no reference: a floating value given to them is never freed.
using GVariantPtr = Handle<GVariant, g_variant_unref>;
using UserScriptPtr = Handle<WebKitUserScript, webkit_user_script_unref>;

}  // namespace qv
