/*
 * Decompresses the embedded Brotli assets on a worker thread and serves them by key. The
 * constructor makes one empty slot per asset and starts the worker, which fills each slot in table
 * order with the decoded body, or a null pointer when decoding fails, and wakes waiters after
 * each. serve finds the asset by exact key and blocks until its slot is filled, so requests may
 * arrive before decoding ends; the destructor joins the worker.
 */
#include "shell/asset_server.h"

#include <brotli/decode.h>

#include <memory>

#include "util/handle.h"

namespace qv {

std::string_view content_type_for(std::string_view key) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  // Matched in table order by suffix; an unknown extension, e.g. "a.txt", falls to
  // application/octet-stream.
  static constexpr Type kTypes[] = {
      {".html", "text/html"},   {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},     {".svg", "image/svg+xml"},     {".png", "image/png"},
      {".woff2", "font/woff2"}, {".json", "application/json"}, {".ico", "image/x-icon"},
  };
  for (const Type& t : kTypes) {
    if (key.ends_with(t.extension)) return t.content_type;
  }
  return "application/octet-stream";
}

namespace {

std::shared_ptr<const std::string> text_body(std::string_view text) {
  return std::make_shared<const std::string>(text);
}

}  // namespace

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  Handle<BrotliDecoderState, BrotliDecoderDestroyInstance> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::string out;
  auto next_in = reinterpret_cast<const uint8_t*>(compressed.data());
  size_t available_in = compressed.size();
  char buffer[64 * 1024];
  while (true) {
    auto next_out = reinterpret_cast<uint8_t*>(buffer);
    size_t available_out = sizeof buffer;
    BrotliDecoderResult r = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
    // Appends only the bytes this round produced, the buffer size minus what is left unused.
    out.append(buffer, sizeof buffer - available_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS)
      return available_in == 0 ? std::optional(out) : std::nullopt;
    // Any other result, an error or a need for more input when all input was given, fails.
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

AssetServer::AssetServer(const AssetTable& assets)
    : assets_(assets), files_(assets.files.size()), worker_([this] { decode_all(); }) {}

AssetServer::~AssetServer() { worker_.join(); }

void AssetServer::decode_all() {
  for (size_t i = 0; i < assets_.files.size(); ++i) {
    std::optional<std::string> body = brotli_decompress(assets_.files[i].brotli);
    std::shared_ptr<const std::string> file;
    if (body) file = std::make_shared<const std::string>(std::move(*body));
    {
      std::lock_guard lock(mutex_);
      files_[i] = std::move(file);
    }
    decoded_.notify_all();
  }
}

AssetResponse AssetServer::serve(std::string_view path) const {
  for (size_t i = 0; i < assets_.files.size(); ++i) {
    const EmbeddedAsset& asset = assets_.files[i];
    if (asset.key != path) continue;
    std::unique_lock lock(mutex_);
    // A filled slot may hold a null pointer, which marks a failed decode and is answered with 500.
    decoded_.wait(lock, [&] { return files_[i].has_value(); });
    const std::shared_ptr<const std::string>& body = *files_[i];
    if (!body) return AssetResponse{500, "text/plain", text_body("asset cannot be read")};
    return AssetResponse{200, std::string(content_type_for(asset.key)), body};
  }
  return AssetResponse{404, "text/plain", text_body("not found")};
}

}  // namespace qv
