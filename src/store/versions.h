// Versions of a document, as the upload replays them.
#pragma once

#include <string_view>
#include <vector>

#include "store/records.h"
#include "store/store.h"
#include "util/result.h"

namespace qv {

// Every version of the document, newest first, under one hold of the Store lock.
Result<std::vector<Version>> list_versions(Store& store, std::string_view id);

}  // namespace qv
