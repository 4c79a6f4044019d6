// Follows the desktop's light or dark preference, so that the page's prefers-color-scheme media
// query matches it: the settings portal's org.freedesktop.appearance color-scheme over the
// session D-Bus when there is one (and its later changes), else GTK's own settings as they
// stand (gtk-application-prefer-dark-theme, a "-dark" theme), which the web view reads itself.
//
// Thread rules: main thread only; call once after GTK is initialised.
#pragma once

namespace qv {

// The portal's color-scheme value: 1 prefers dark, 2 prefers light, 0 (or anything else) has no
// preference. Gives the prefer-dark setting to apply, or -1 to leave GTK's setting as it is.
int prefer_dark_for_portal_value(unsigned value);

void follow_desktop_color_scheme();

// Whether the page's prefers-color-scheme query matches dark now: GTK's settings as
// follow_desktop_color_scheme left them (gtk-application-prefer-dark-theme, a "-dark" theme).
bool desktop_prefers_dark();

}  // namespace qv
