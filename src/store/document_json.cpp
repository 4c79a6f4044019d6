/*
 * Turns a stored Document into the JSON members of list and detail answers. The detail form starts
 * from the summary and adds constant members. Each optional text becomes null when it has no
 * value.
 */
#include "store/document_json.h"

namespace qv {

Json optional_text_json(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json document_summary_json(const Document& d) {
  Json j = Json::object();
  j["id"] = d.id;
  j["title"] = d.title;
  j["excerpt"] = d.excerpt;
  j["owner"] = Json{{"id", "local"}, {"name", nullptr}, {"profileImage", nullptr}};
  j["role"] = "owner";
  j["starred"] = d.starred;
  j["linkAccess"] = "restricted";
  j["isPublished"] = false;
  j["wordCount"] = d.word_count;
  j["createdAt"] = d.created_at;
  j["updatedAt"] = d.updated_at;
  j["lastEditedAt"] = d.last_edited_at;
  j["lastOpenedAt"] = optional_text_json(d.last_opened_at);
  j["trashedAt"] = optional_text_json(d.trashed_at);
  // "local" groups the document's cloud link, with each member null until it is set.
  j["local"] = Json{{"cloudId", optional_text_json(d.cloud_id)},
                    {"cloudAccount", optional_text_json(d.cloud_account)},
                    {"uploadedAt", optional_text_json(d.uploaded_at)}};
  return j;
}

Json document_detail_json(const Document& d) {
  Json j = document_summary_json(d);
  j["linkRole"] = "viewer";
  j["publishedId"] = nullptr;
  j["blocked"] = nullptr;
  j["lastEditedBy"] = nullptr;
  return j;
}

}  // namespace qv
