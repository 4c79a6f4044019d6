// The generated asset table against the page it was built from: the nine files in table order,
// each one complete Brotli stream, an entry page, scripts and a style sheet that name only files
// of the table, and policy hashes that are those of the two entry scripts' real bytes.
#include "assets/assets.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>

namespace qv {
namespace {

// None unless `data` is exactly one complete stream: nothing missing, nothing after it.
std::optional<std::string> brotli_decompress(std::string_view data) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  const uint8_t* in = reinterpret_cast<const uint8_t*>(data.data());
  size_t available_in = data.size();
  std::string out;
  for (;;) {
    uint8_t chunk[1 << 16];
    uint8_t* next_out = chunk;
    size_t available_out = sizeof chunk;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &in,
                                                               &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), next_out - chunk);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;
      return out;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

// The form a content security policy names a script by, 'sha256-<base64 of the digest>', worked
// out by another implementation than the generator's: openssl's command line, over a file of
// the bytes.
std::string policy_hash(std::string_view bytes) {
  char name[] = "/tmp/qv-policy-hash-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return "mkstemp failed";
  bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  std::string digest;
  if (written) {
    std::string command =
        std::string("openssl dgst -sha256 -binary '") + name + "' | openssl base64 -A";
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    char chunk[256];
    std::size_t n;
    while (pipe && (n = fread(chunk, 1, sizeof chunk, pipe.get())) > 0) digest.append(chunk, n);
  }
  unlink(name);
  return "'sha256-" + digest + "'";
}

TEST(AssetTable, PolicyHashOfAFixedInputIsTheKnownOne) {
  // SHA-256 of "abc" (FIPS 180-2's first example), in standard base64.
  EXPECT_EQ(policy_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

// Every entry decompressed, by key.
const std::map<std::string, std::string>& files() {
  static const std::map<std::string, std::string> decoded = [] {
    std::map<std::string, std::string> map;
    for (const EmbeddedAsset& asset : embedded_assets()) {
      if (auto raw = brotli_decompress(asset.brotli)) map.emplace(asset.key, *raw);
    }
    return map;
  }();
  return decoded;
}

std::string key_matching(const char* pattern) {
  std::regex re(pattern);
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (std::regex_match(std::string(asset.key), re)) return std::string(asset.key);
  }
  return "";
}

const char* const kBundle = R"(/assets/index-[A-Za-z0-9_-]+\.js)";
const char* const kStyleSheet = R"(/assets/index-[A-Za-z0-9_-]+\.css)";
const char* const kDeferred = R"(/assets/deferred-[A-Za-z0-9_-]+\.js)";

// Every capture of `pattern`'s first group in `text`.
std::vector<std::string> captures(const std::string& text, const char* pattern) {
  std::vector<std::string> found;
  std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

TEST(AssetTable, HoldsTheNinePageFilesInTableOrder) {
  const char* const order[] = {
      R"(/assets/inter-latin-var-[A-Za-z0-9_-]+\.woff2)",
      R"(/index\.html)",
      R"(/assets/geist-mono-latin-var-[A-Za-z0-9_-]+\.woff2)",
      R"(/assets/instrument-serif-latin-400-[A-Za-z0-9_-]+\.woff2)",
      kStyleSheet,
      R"(/icon\.svg)",
      kBundle,
      R"(/theme-init\.js)",
      kDeferred,
  };
  auto table = embedded_assets();
  ASSERT_EQ(table.size(), std::size(order));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(std::regex_match(std::string(table[i].key), std::regex(order[i])))
        << "entry " << i << " is " << table[i].key << ", expected " << order[i];
  }
}

TEST(AssetTable, EveryEntryIsOneCompleteBrotliStream) {
  for (const EmbeddedAsset& asset : embedded_assets()) {
    auto raw = brotli_decompress(asset.brotli);
    ASSERT_TRUE(raw) << asset.key;
    EXPECT_FALSE(raw->empty()) << asset.key;
    // A stream cut short must not pass as complete.
    EXPECT_FALSE(brotli_decompress(asset.brotli.substr(0, asset.brotli.size() - 1))) << asset.key;
  }
  ASSERT_TRUE(files().count("/index.html"));
  EXPECT_TRUE(files().at("/index.html").starts_with("<!doctype html>"));
  ASSERT_TRUE(files().count("/icon.svg"));
  EXPECT_TRUE(files().at("/icon.svg").starts_with("<svg"));
}

TEST(AssetTable, EntryPageLoadsOnlyFilesOfTheTableInOrder) {
  ASSERT_TRUE(files().count("/index.html"));
  const std::string& html = files().at("/index.html");
  for (const std::string& path : captures(html, R"re((?:src|href)="(/[^"]*)")re")) {
    EXPECT_TRUE(files().count(path))
        << "index.html loads " << path << ", which is not in the table";
  }
  const std::string bundle = key_matching(kBundle);
  const std::string style = key_matching(kStyleSheet);
  const size_t theme_at = html.find(R"(<script src="/theme-init.js"></script>)");
  const size_t bundle_at = html.find(R"(<script type="module" crossorigin src=")" + bundle + "\"");
  const size_t style_at = html.find(R"(<link rel="stylesheet" crossorigin href=")" + style + "\"");
  ASSERT_NE(theme_at, std::string::npos);
  ASSERT_NE(bundle_at, std::string::npos) << bundle;
  ASSERT_NE(style_at, std::string::npos) << style;
  EXPECT_LT(theme_at, bundle_at);
  EXPECT_LT(bundle_at, style_at);
}

// The bundle loads the deferred script by a relative module address, and the deferred script takes
// what it shares with the bundle from it: both must name files of the table, or a screen would
// fail to load only once it is opened.
TEST(AssetTable, ScriptsImportOnlyFilesOfTheTable) {
  const std::string bundle = key_matching(kBundle);
  const std::string deferred = key_matching(kDeferred);
  ASSERT_TRUE(files().count(bundle));
  ASSERT_TRUE(files().count(deferred));
  std::map<std::string, std::set<std::string>> imports;
  for (const std::string& script : {bundle, deferred}) {
    for (const std::string& name :
         captures(files().at(script), R"re((?:from|import\()\s*["'`]\./([^"'`]+)["'`])re")) {
      EXPECT_TRUE(files().count("/assets/" + name))
          << script << " imports ./" << name << ", which is not in the table";
      imports[script].insert("/assets/" + name);
    }
  }
  EXPECT_EQ(imports[bundle], std::set<std::string>{deferred});
  EXPECT_EQ(imports[deferred], std::set<std::string>{bundle});
}

TEST(AssetTable, StyleSheetUsesTheThreeEmbeddedFonts) {
  const std::string style = key_matching(kStyleSheet);
  ASSERT_TRUE(files().count(style));
  std::set<std::string> fonts;
  for (const std::string& url : captures(files().at(style), R"re(url\("?(/[^)"]*)"?\))re")) {
    EXPECT_TRUE(files().count(url)) << "the style sheet loads " << url << ", not in the table";
    fonts.insert(url);
  }
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (asset.key.ends_with(".woff2")) {
      EXPECT_TRUE(fonts.count(std::string(asset.key))) << asset.key << " is never used";
    }
  }
}

TEST(AssetTable, ScriptHashesAreThoseOfThemeScriptThenBundle) {
  auto hashes = global_script_hashes();
  ASSERT_EQ(hashes.size(), 2u);
  const std::string bundle = key_matching(kBundle);
  ASSERT_TRUE(files().count("/theme-init.js"));
  ASSERT_TRUE(files().count(bundle));
  EXPECT_EQ(hashes[0], policy_hash(files().at("/theme-init.js")));
  EXPECT_EQ(hashes[1], policy_hash(files().at(bundle)));
}

}  // namespace
}  // namespace qv
