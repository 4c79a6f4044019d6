/*
 * Tests the asset server against a fixture table of three Brotli-compressed entries: a page, a
 * script bundle big enough to be decoded in several rounds, and a stream cut in half. The tests
 * serve keys and check the status, content type and body. One test builds a fresh server and
 * requests from eight threads at once, so requests arrive while decoding is still running.
 */
#include "shell/asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qv {
namespace {

// The buffer starts at the encoder's worst-case size, the encoder writes the real size back into
// `size`, and the resize trims the rest; a failed encode is reported as a test failure, not
// thrown.
std::string compress(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                    BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

class AssetServerTest : public ::testing::Test {
 protected:
  // Larger than the decoder's output buffer, so that the stream is read in several rounds.
  std::string bundle_ = std::string(200 * 1024, 'x') + "end";
  std::string html_ = "<!doctype html><title>Quorvane Docs</title>";
  std::string bundle_z_ = compress(bundle_);
  std::string html_z_ = compress(html_);
  // Only the first half of the page's stream, so decoding cannot finish; the key is in the table,
  // so it answers 500 rather than 404.
  std::string broken_z_ = html_z_.substr(0, html_z_.size() / 2);
  std::vector<EmbeddedAsset> files_ = {{"/index.html", html_z_},
                                       {"/assets/index-AB12.js", bundle_z_},
                                       {"/assets/broken.css", broken_z_}};
  // The order of the members matters: the table points at `files_` and the compressed strings, and
  // the server reads the table as it is built.
  AssetTable table_{files_, {}};
  AssetServer server_{table_};
};

TEST_F(AssetServerTest, ServesDecompressedFilesWithTheirTypes) {
  AssetResponse page = server_.serve("/index.html");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html");
  EXPECT_EQ(*page.body, html_);
  AssetResponse script = server_.serve("/assets/index-AB12.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_EQ(*script.body, bundle_);
}

TEST_F(AssetServerTest, UnknownPathsAnswer404) {
  for (const char* path : {"/", "/index.htm", "index.html", "/../index.html", "/INDEX.HTML",
                           "/assets/", "/etc/passwd"}) {
    // Keys match byte for byte: no case folding, no dot segments and no added leading slash.
    EXPECT_EQ(server_.serve(path).status, 404) << path;
  }
}

TEST_F(AssetServerTest, ATruncatedStreamIsNotServedAsAFile) {
  EXPECT_EQ(server_.serve("/assets/broken.css").status, 500);
  // Extra bytes after a complete stream also count as not one stream.
  EXPECT_FALSE(brotli_decompress(html_z_ + "trailing"));
}

// Requests that arrive while the files are still being decoded wait for theirs, from any thread.
TEST_F(AssetServerTest, RequestsRightAfterStartWaitForTheirFile) {
  std::vector<std::string> bodies(8);
  {
    // The threads start at once, so most requests come before their file is decoded; the bodies
    // are copied out before the server goes out of scope at the closing brace.
    AssetServer fresh(table_);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < bodies.size(); ++i) {
      threads.emplace_back([&, i] {
        AssetResponse r = fresh.serve(i % 2 ? "/assets/index-AB12.js" : "/index.html");
        // A status other than 200 leaves the body empty, which the check below then reports.
        if (r.status == 200) bodies[i] = *r.body;
      });
    }
    for (std::thread& t : threads) t.join();
  }
  for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i], i % 2 ? bundle_ : html_) << i;
}

TEST(ContentType, ByExtension) {
  EXPECT_EQ(content_type_for("/assets/inter-latin-var-j6BbcsN8.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("/icon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/assets/index-DwGwOhs4.css"), "text/css");
  EXPECT_EQ(content_type_for("/theme-init.js"), "text/javascript");
  // A key with no extension falls back to the generic binary type.
  EXPECT_EQ(content_type_for("/blob"), "application/octet-stream");
}

}  // namespace
}  // namespace qv
