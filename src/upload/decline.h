// The user's "not now" to the upload offer, remembered per account as one kv row:
// "sync_declined:" followed by the account id (as the service gave it), holding the time of the
// latest decline. A wipe of the local documents keeps it.
//
// Thread rules: called on the main thread; each call takes the Store lock for one statement.
#pragma once

#include <optional>
#include <string>

#include "cloud/cloud_state.h"
#include "store/store.h"
#include "util/result.h"

namespace qv {

// The decline record's key for the signed-in account; none without an account id.
std::optional<std::string> sync_declined_key(CloudState& cloud);

// Stores the current time as this account's decline: "NOT_SIGNED_IN" without an account id, the
// store's text when the row cannot be written (an earlier decline then stays).
Status decline_upload(Store& store, CloudState& cloud);

// When this account last declined; none when it never did, when no one is signed in, and when
// the row cannot be read.
std::optional<std::string> declined_at(Store& store, CloudState& cloud);

}  // namespace qv
