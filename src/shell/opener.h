// The opener facility: hands https and mailto addresses to the desktop's default browser or mail
// program, and the link script that sends the page's outward links there instead of navigating
// the window.
//
// Thread rules: main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "util/result.h"

namespace qv {

// Installs the link script in every page the view loads: a primary-button click, without Meta
// or Alt and not already handled by the page, on a link with an address whose target is
// "_blank" (or any such link with Ctrl or Shift held), with a scheme among http, https, mailto
// and tel, is cancelled and its address sent to "opener.open_address".
void add_link_script(WebKitUserContentManager* content);

// Opens `address` with the desktop's handler for it, when the scope allows it: the handler gets
// the address as opener_address() writes it (page_rules.h), the text that was checked, and is
// started directly, never through a shell.
Status open_address(const std::string& address);

}  // namespace qv
